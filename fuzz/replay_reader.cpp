// The replay reader under libFuzzer. Every input is read twice: as it is, and with its
// last eight bytes replaced by the right checksum, so mutations reach past the checksum
// into the body. A damaged file must end in a clear error, never a crash, a hang or an
// allocation the file's size does not justify; whatever reads must write and read back
// to the same. What it finds goes into tests/platform/test_replay.cpp.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/replay.h"

namespace {

void readOne(const std::string& bytes) {
    engine::Replay r;
    std::string error;
    if (!engine::decodeReplay(bytes, r, error)) {
        if (error.empty()) __builtin_trap();  // a refusal always says why
        return;
    }
    // What was read writes, and reads back, to the same.
    const std::string written = engine::encodeReplay(r);
    engine::Replay again;
    if (!engine::decodeReplay(written, again, error) || engine::encodeReplay(again) != written) __builtin_trap();
    (void)r.frameCount();
    (void)r.seconds();
    (void)engine::firstDifference(r.outcome, r.outcome);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    readOne(bytes);
    if (bytes.size() >= 12) {
        const uint64_t sum = engine::fnv1a(std::string_view(bytes).substr(0, bytes.size() - 8));
        for (int i = 0; i < 8; ++i) bytes[bytes.size() - 8 + i] = static_cast<char>(sum >> (8 * i));
        readOne(bytes);
    }
    return 0;
}
