// The engine's folder includes no game: src/platform/ (the engine and its front ends) knows
// nothing of the game's code, so the programs that tie the two together live in src/app/.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(Layers, EngineSourcesIncludeNoGameHeader) {
    const fs::path src = fs::path(VORSILT_SOURCE_DIR) / "src";
    const fs::path platform = src / "platform";
    ASSERT_TRUE(fs::is_directory(platform)) << platform;
    // The game's own header and the game's folders, the command and the online service.
    const std::regex game(R"re(^\s*#\s*include\s*"(game\.h|(run|enemies|powerups|progression|ui|app|server)/[^"]*)")re");
    std::vector<std::string> found;
    int scanned = 0;
    for (const auto& e : fs::recursive_directory_iterator(platform)) {
        const std::string name = e.path().filename().string();
        if (!e.is_regular_file() || !(name.ends_with(".cpp") || name.ends_with(".h"))) continue;
        ++scanned;
        std::ifstream in(e.path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n)
            if (std::regex_search(line, game))
                found.push_back(fs::relative(e.path(), src).generic_string() + ":" + std::to_string(n) + ": " + line);
    }
    EXPECT_GT(scanned, 0);
    std::string all;
    for (const auto& f : found) all += "  " + f + "\n";
    EXPECT_TRUE(found.empty()) << "game headers included under src/platform/ (programs belong in src/app/):\n" << all;
}

}  // namespace
