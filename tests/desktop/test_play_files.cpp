// The files `vorsilt play` is handed: a screenshot is written whole or is an error (and no
// half picture is left behind), and a touch script, a screenshot folder or content that
// cannot be used stops the game with a message before or instead of a silent run.
#ifdef VORSILT_HAVE_DESKTOP

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "desktop/virtual_display.h"
#include "platform/gles/png.h"
#include "support/process.h"

namespace fs = std::filesystem;

namespace {

struct Dir {
    fs::path path = fs::path(testing::TempDir()) / ("vorsilt_play_files_" + std::to_string(::getpid()));
    Dir() {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Dir() { fs::remove_all(path); }
};

// A device that refuses every write. As root, a private node of it, so that a writer that
// wrongly removes what it failed to write cannot take the machine's /dev/full with it.
std::string fullDevice(const Dir& dir) {
    const fs::path node = dir.path / "full";
    if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) {
        // A folder mounted without devices opens no node; then the shared one must do.
        const int fd = ::open(node.c_str(), O_WRONLY);
        const bool refuses = fd >= 0 && ::write(fd, "x", 1) < 0 && errno == ENOSPC;
        if (fd >= 0) ::close(fd);
        if (refuses) return node.string();
        fs::remove(node);
    }
    return "/dev/full";  // not root: it cannot be removed either
}

}  // namespace

TEST(Screenshot, APictureIsWrittenWholeOrNotAtAll) {
    Dir dir;
    const std::vector<uint8_t> pixels(64 * 32 * 4, 200);
    std::string error;
    const fs::path good = dir.path / "shot.png";
    ASSERT_TRUE(engine::gles::writePng(good.string(), 64, 32, pixels, &error)) << error;
    std::ifstream in(good, std::ios::binary);
    std::array<char, 8> head{};
    in.read(head.data(), head.size());
    EXPECT_EQ(std::string(head.data(), 8), "\x89PNG\r\n\x1a\n");

    struct Case {
        std::string path, says;
    };
    const std::string full = fullDevice(dir);
    const Case cases[] = {
        {full, "cannot write " + full + ": No space left on device"},  // every write fails
        {(dir.path / "no/such/folder/shot.png").string(), "No such file or directory"},
        {dir.path.string(), "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        error.clear();
        EXPECT_FALSE(engine::gles::writePng(c.path, 64, 32, pixels, &error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    EXPECT_TRUE(fs::is_character_file(full));  // a device it could not write to is left alone
    EXPECT_TRUE(fs::is_directory(dir.path));
}

// Each refusal before the game starts: exit 2 for what the command line names, 1 for content.
TEST(PlayFiles, WhatCannotBeUsedIsRefusedWithItsReason) {
    if (!haveVirtualDisplay()) GTEST_SKIP() << "xvfb-run is not installed";
    Dir dir;
    std::ofstream(dir.path / "bad.touch") << "0 down 10 10\n\n3 wiggle\n";
    fs::create_directories(dir.path / "folder.touch");
    fs::copy(VORSILT_SOURCE_DIR "/content", dir.path / "content", fs::copy_options::recursive);
    std::ofstream(dir.path / "content/scenes/broken.json")
        << R"({"name": "broken", "objects": [{"name": "x", "components": [{"type": "NoSuchType"}]}]})";
    struct Case {
        std::string args;
        int status;
        std::string says;
    };
    const std::string d = dir.path.string(), full = fullDevice(dir);
    const Case cases[] = {
        {"--touch-script " + d + "/folder.touch", 2, d + "/folder.touch: is a folder, not a file"},
        {"--touch-script " + d + "/bad.touch", 2, d + "/bad.touch: line 3: unknown event 'wiggle'"},
        {"--screenshot " + d + "/none/shot.png", 2, "no folder " + d + "/none to write it in"},
        {"--screenshot " + full, 1, "no screenshot: cannot write " + full + ": No space left on device"},
        {"--content " + d + "/content", 1, "broken.json: /objects/0/components/0/type: unknown component type 'NoSuchType'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string log = d + "/log.txt";
        const std::string command = inVirtualDisplay() + VORSILT_BINARY " play --frames 2 --record-dir " + d + "/record " +
                                    c.args + " > " + log + " 2>&1";
        const int status = testsupport::shell(command).status;
        std::ifstream in(log);
        const std::string output((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(status, c.status) << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
    }
    EXPECT_TRUE(fs::is_character_file(full));
}

#endif  // VORSILT_HAVE_DESKTOP
