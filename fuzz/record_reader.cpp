// The record readers under libFuzzer: every input becomes a record file (and its log),
// read by `record show` and opened by the game (record_feed.h). Damaged bytes must end in
// a clear report and a working record, never a crash, a hang, a change made by a read, or
// a write that does not come back; what it finds goes into
// tests/platform/test_record_reader.cpp.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "record_feed.h"

namespace {

// One folder for the whole process, on a memory file system when there is one.
std::filesystem::path scratch() {
    const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string tmpl = std::string(base) + "/vorsilt-fuzz-record-XXXXXX";
    if (!mkdtemp(tmpl.data())) __builtin_trap();
    static std::string made = tmpl;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(made, ec);
    });
    return std::filesystem::path(tmpl) / "vorsilt";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path* dir = new std::filesystem::path(scratch());
    const std::string broken =
        vorsilt::fuzz::feedRecordBytes(std::string_view(reinterpret_cast<const char*>(data), size), *dir);
    if (!broken.empty()) {
        fprintf(stderr, "record reader: %s\n", broken.c_str());
        __builtin_trap();
    }
    return 0;
}
