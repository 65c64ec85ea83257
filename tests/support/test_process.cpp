// The child-process helper the tests run the binary through: a child's both streams and its
// end are what it did, and one that overstays its deadline is ended with all it started.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/process.h"

namespace {

// Whether a process has ended (exited, or a zombie no one has reaped yet).
bool ended(const std::string& pid) {
    std::ifstream in("/proc/" + pid + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const std::size_t close = text.rfind(')');
    return close == std::string::npos || text.compare(close, 4, ") Z ") == 0 || text.compare(close, 4, ") X ") == 0;
}

}  // namespace

TEST(ChildProcess, KeepsBothStreamsAndTellsHowItEnded) {
    struct Case {
        const char* command;
        int status;
        bool signalled;
        const char* out;
    } cases[] = {
        {"echo out; echo err >&2; exit 3", 3, false, "out\nerr\n"},
        {"read line; echo \"[$line]\"", 0, false, "[]\n"},  // nothing to read: stdin is empty
        {"echo before; kill -9 $$", -1, true, "before\n"},
    };
    for (const Case& c : cases) {
        const testsupport::Exit e = testsupport::shell(c.command);
        EXPECT_EQ(e.status, c.status) << c.command;
        EXPECT_EQ(e.signalled, c.signalled) << c.command;
        EXPECT_FALSE(e.timedOut) << c.command;
        EXPECT_EQ(e.out, c.out) << c.command;
    }
}

TEST(ChildProcess, OneStillRunningAtItsDeadlineFailsAndIsEndedWithWhatItStarted) {
    namespace fs = std::filesystem;
    const fs::path pidFile = fs::path(::testing::TempDir()) / ("vorsilt-child-" + std::to_string(getpid()));
    fs::remove(pidFile);
    // The shell starts a child of its own, says which (a whole line, by a rename), and waits.
    const std::string line = "sleep 600 & echo $! > '" + pidFile.string() + ".tmp' && mv '" + pidFile.string() +
                             ".tmp' '" + pidFile.string() + "'; wait";
    testsupport::Child child({"/bin/sh", "-c", line});
    for (int i = 0; i < 6000 && !fs::exists(pidFile); ++i) poll(nullptr, 0, 10);
    std::ifstream in(pidFile);
    std::string grandchild;
    std::getline(in, grandchild);
    fs::remove(pidFile);
    ASSERT_FALSE(grandchild.empty()) << "the shell never said what it started";

    testsupport::Exit e;
    EXPECT_NONFATAL_FAILURE(e = child.finish(std::chrono::steady_clock::now()),
                            "still running at its deadline, killed: /bin/sh -c sleep 600 &");
    EXPECT_TRUE(e.timedOut);
    EXPECT_TRUE(e.signalled);
    EXPECT_EQ(e.status, -1);
    // SIGKILL lands a moment after it is sent: a bounded look.
    for (int i = 0; i < 1000 && !ended(grandchild); ++i) poll(nullptr, 0, 10);
    EXPECT_TRUE(ended(grandchild)) << "the background sleep " << grandchild << " outlived its shell";
}
