// The layers include one way. src/platform/ (the engine and its front ends) knows nothing
// of the game's code, so the programs that tie the two together live in src/app/. The
// game's folders know nothing of the boot (game.h, replay_check.h), which loads a game
// into a world and so includes them: the boot sits above them, beside the programs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every `#include` line under src/<folder> that names a header `banned` matches.
std::vector<std::string> includesUnder(const std::string& folder, const std::regex& banned, int& scanned) {
    const fs::path src = fs::path(VORSILT_SOURCE_DIR) / "src";
    std::vector<std::string> found;
    if (!fs::is_directory(src / folder)) {
        ADD_FAILURE() << "no folder " << (src / folder);
        return found;
    }
    for (const auto& e : fs::recursive_directory_iterator(src / folder)) {
        const std::string name = e.path().filename().string();
        if (!e.is_regular_file() || !(name.ends_with(".cpp") || name.ends_with(".h"))) continue;
        ++scanned;
        std::ifstream in(e.path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n)
            if (std::regex_search(line, banned))
                found.push_back(fs::relative(e.path(), src).generic_string() + ":" + std::to_string(n) + ": " + line);
    }
    return found;
}

void expectNoInclude(const std::vector<const char*>& folders, const std::regex& banned, const char* why) {
    for (const char* folder : folders) {
        int scanned = 0;
        const std::vector<std::string> found = includesUnder(folder, banned, scanned);
        EXPECT_GT(scanned, 0) << folder;
        std::string all;
        for (const auto& f : found) all += "  " + f + "\n";
        EXPECT_TRUE(found.empty()) << why << ":\n" << all;
    }
}

TEST(Layers, EngineSourcesIncludeNoGameHeader) {
    // The game's own headers and the game's folders, the command and the online service.
    const std::regex game(
        R"re(^\s*#\s*include\s*"(game\.h|replay_check\.h|(run|enemies|powerups|progression|ui|app|server)/[^"]*)")re");
    expectNoInclude({"platform"}, game, "game headers included under src/platform/ (programs belong in src/app/)");
}

TEST(Layers, GameFoldersIncludeNoBootHeader) {
    const std::regex boot(R"re(^\s*#\s*include\s*"(game\.h|replay_check\.h)")re");
    expectNoInclude({"run", "enemies", "powerups", "progression", "ui"}, boot,
                    "the boot's headers included by the game's code (the boot loads the game, not the other way)");
}

}  // namespace
