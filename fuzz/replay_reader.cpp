// The replay reader and checker under libFuzzer. Every input is read twice: as it is, and
// with its last eight bytes replaced by the right checksum, so mutations reach past the
// checksum into the body. A damaged file must end in a clear error, never a crash, a hang
// or an allocation the file's size does not justify; whatever reads must write and read
// back to the same. What reads is then checked as `vorsilt replay` checks it (made out to
// be of this game and content, so that it plays rather than being refused), within the
// checker's budget: every frame a hostile file can make the game play runs under the
// sanitizers. What it finds goes into tests/platform/test_replay.cpp or
// tests/game/test_replays.cpp.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "game.h"
#include "platform/content.h"
#include "platform/log.h"
#include "platform/replay.h"
#include "platform/scene.h"
#include "replay_check.h"

namespace {

// Replays longer than this are read but not played: the fuzzer's executions stay quick,
// and the checker's own budget is tested by the tests.
constexpr uint64_t kMaxPlayedFrames = 2000;

uint64_t thisContentHash() {
    static const uint64_t hash = [] {
        engine::LogCapture quiet;
        engine::World world;
        engine::Content content;
        std::vector<std::string> errors;
        vorsilt::loadGameContent(world, content, VORSILT_CONTENT_DIR, errors);
        return world.app().contentHash;
    }();
    return hash;
}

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
    if (r.frameCount() > kMaxPlayedFrames) return;
    r.gameVersion = VORSILT_VERSION;
    r.contentHash = thisContentHash();
    const vorsilt::replays::Verdict v = vorsilt::replays::verify(r, VORSILT_CONTENT_DIR);
    if (!v.reproduced() && v.message.empty()) __builtin_trap();  // every answer says why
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
