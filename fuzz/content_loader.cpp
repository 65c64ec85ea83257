// The content loader under libFuzzer: every input goes through every content reader
// (content_feed.h). Bad text must end in errors, never in a crash, a hang or unbounded
// memory; what it finds goes into tests/platform/test_content_hostile.cpp.
#include <cstddef>
#include <cstdint>

#include "content_feed.h"
#include "game.h"
#include "platform/log.h"

namespace {

struct Shipped {
    engine::World world;
    engine::Content content;
    Shipped() {
        std::vector<std::string> errors;
        engine::LogCapture quiet;
        if (!vorsilt::loadGameContent(world, content, VORSILT_CONTENT_DIR, errors)) __builtin_trap();  // seeds are clean
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Shipped* shipped = new Shipped();  // kept for the whole process
    engine::LogCapture quiet;
    std::vector<std::string> errors;
    vorsilt::fuzz::feedContentText(std::string(reinterpret_cast<const char*>(data), size), VORSILT_CONTENT_DIR,
                                   shipped->world, errors);
    return 0;
}
