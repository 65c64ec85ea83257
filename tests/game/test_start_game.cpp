// Every program starts the game through startGame: a start that fails leaves no world and
// installs nothing, a record that cannot be kept plays in memory with the player told, and
// the window's start is the simulator's start.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "game.h"
#include "platform/headless/runner.h"
#include "platform/log.h"
#include "platform/replay.h"
#include "platform/shared_state.h"
#include "platform/store.h"

namespace fs = std::filesystem;
using vorsilt::StartedGame;
using vorsilt::StartOptions;

namespace {

// Compared whole, not as a fragment, with both the store's player notice and the start's notice
// list, so any change of wording has to be made here too.
constexpr const char* kUnsaved = "Progress cannot be saved on this device";

// A folder of its own for each case, gone afterwards.
struct TempDir {
    fs::path dir;
    explicit TempDir(const std::string& name) {
        // The case name keeps folders apart within one process and the process id keeps parallel
        // test processes apart. Ids get reused, so leftovers under the same name are cleared
        // before the folder is made.
        dir = fs::temp_directory_path() / ("vorsilt-start-" + name + "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~TempDir() { fs::remove_all(dir); }
};

class StartGame : public ::testing::Test {
protected:
    // Shared state outlives a world, so it is reset on both sides: a test neither inherits values
    // from an earlier one nor leaves its own behind.
    void SetUp() override { engine::resetSharedState(); }
    void TearDown() override { engine::resetSharedState(); }
    engine::LogCapture log;
};

}  // namespace

TEST_F(StartGame, BrokenContentOrAMissingSceneStartsNothing) {
    TempDir tmp("broken");
    const fs::path copy = tmp.dir / "content";
    fs::copy(vorsilt::defaultContentDir(), copy, fs::copy_options::recursive);
    // Cuts the scene off after a key with no value, in the copy only. The temporary stream closes
    // at the end of the statement, so the broken text is on disk before a start reads it.
    std::ofstream(copy / "scenes" / "sc_Menu.json", std::ios::trunc) << "{\"name\": ";
    struct Case {
        const char* what;
        std::string contentDir, scene;
        StartedGame::Failure failure;
        std::string error;  // a fragment of the first error
    };
    const Case cases[] = {
        {"no such folder", (tmp.dir / "nowhere").string(), "", StartedGame::Failure::Content, "no such content folder"},
        {"a scene that is not JSON", copy.string(), "", StartedGame::Failure::Content, "sc_Menu.json"},
        {"a scene the content lacks", vorsilt::defaultContentDir(), "sc_Nowhere", StartedGame::Failure::Scene,
         "no scene 'sc_Nowhere'"},
    };
    for (const Case& c : cases) {
        bool servicesInstalled = false;
        StartOptions options{.contentDir = c.contentDir, .scene = c.scene};
        // Turns the flag true if the start ever gets as far as installing services; the flag is
        // fresh for each case.
        options.services = [&](engine::World&) { servicesInstalled = true; };
        const StartedGame game = vorsilt::startGame(std::move(options));
        EXPECT_FALSE(game) << c.what;
        EXPECT_EQ(game.world, nullptr) << c.what;
        EXPECT_EQ(game.failure, c.failure) << c.what;
        // Stops here on an empty list, because the next check calls front(), which is undefined on
        // an empty vector.
        ASSERT_FALSE(game.errors.empty()) << c.what;
        EXPECT_NE(game.errors.front().find(c.error), std::string::npos) << c.what << ": " << game.errors.front();
        EXPECT_FALSE(servicesInstalled) << c.what;
    }
}

TEST_F(StartGame, ARecordThatCannotBeKeptPlaysInMemoryWithTheNotice) {
    TempDir tmp("record");
    // A plain file where a parent folder is needed: nothing can be created at a-file/record
    // beneath it.
    std::ofstream(tmp.dir / "a-file") << "not a folder";
    struct Case {
        const char* what;
        // Run inside the loop on that case's own options, so a store is opened only when its case
        // starts, not when the table is built.
        std::function<void(StartOptions&)> record;
        const char* notice;  // nullptr: the session keeps its record, and says nothing
    };
    const Case cases[] = {
        {"no place for the record",
         [](StartOptions& o) { o.noRecord = "no home folder to keep it in"; }, kUnsaved},
        {"a record folder that cannot be made",
         [&](StartOptions& o) { o.world.store = engine::Store::openSqlite((tmp.dir / "a-file" / "record").string()); },
         kUnsaved},
        {"a record folder that works",
         [&](StartOptions& o) { o.world.store = engine::Store::openSqlite((tmp.dir / "good").string()); }, nullptr},
    };
    for (const Case& c : cases) {
        StartOptions options{.scene = vorsilt::kFirstScene, .checkBoard = true};
        c.record(options);
        const StartedGame game = vorsilt::startGame(std::move(options));
        ASSERT_TRUE(game) << c.what << ": " << (game.errors.empty() ? "" : game.errors.front());
        engine::Store& store = game.world->store();
        if (!c.notice) {
            EXPECT_TRUE(store.persistent()) << c.what;
            EXPECT_TRUE(game.notices.empty()) << c.what;
            EXPECT_EQ(store.playerNotice(), "") << c.what;
            // The checks below are for a session without a record, so the working folder is done
            // here.
            continue;
        }
        EXPECT_FALSE(store.persistent()) << c.what;
        EXPECT_FALSE(store.whyNotKept().empty()) << c.what;
        EXPECT_EQ(store.playerNotice(), c.notice) << c.what;
        // Comparing the whole vector also fails if the notice is given twice or comes with
        // another.
        EXPECT_EQ(game.notices, std::vector<std::string>{c.notice}) << c.what;
        // It still plays: what the session earns lives in memory until it ends.
        store.setInt("probe", 3);
        // A scene load and a frame come between the write and the read, so the value has to
        // outlast both.
        game.world->loadScene(vorsilt::kFirstScene);
        game.world->frame(1.0 / 60);
        EXPECT_EQ(store.getInt("probe"), 3) << c.what;
    }
}

TEST_F(StartGame, TheWindowsStartIsTheSimulatorsStart) {
    // The same seed and content under each platform name: the same world, frame for frame.
    auto playMenu = [](const char* platform) {
        // SetUp runs once per test but this plays twice, so without a reset here the second play
        // would start from what the first left.
        engine::resetSharedState();
        StartOptions options{.platform = platform, .scene = "sc_Menu"};
        options.world.seed = 7;
        StartedGame game = vorsilt::startGame(std::move(options));
        EXPECT_TRUE(game) << platform;
        // A fatal assertion cannot be used in a lambda that returns a value, so a failed start
        // leaves by hand with an empty name and hash 0.
        if (!game) return std::pair<std::string, uint64_t>{};
        engine::HeadlessRunner runner(*game.world);
        game.world->loadScene("sc_Menu");
        runner.run(120);
        return std::pair{game.world->app().platform, engine::worldHash(*game.world)};
    };
    const auto headless = playMenu("headless");
    const auto windowed = playMenu("desktop");
    EXPECT_EQ(headless.first, "headless");
    EXPECT_EQ(windowed.first, "desktop");
    EXPECT_EQ(headless.second, windowed.second);
    // Two failed starts would both return 0 and pass the equality above; this rules that out.
    EXPECT_NE(headless.second, 0u);
}
