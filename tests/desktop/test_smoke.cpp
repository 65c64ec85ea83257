// The whole desktop front end, as CI sees it: `vorsilt play` in a virtual display with
// Mesa's software renderer, a scripted run, the last frame written as a PNG; then that
// run's replay checked headless and shown in the window.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

// PNG reading, for this test only.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include "platform/gles/stb.h"

#include "desktop/virtual_display.h"
#include "game.h"
#include "platform/camera.h"
#include "platform/content.h"
#include "platform/headless/runner.h"
#include "platform/scene.h"
#include "support/process.h"
#include "support/shipped_game.h"

namespace fs = std::filesystem;

namespace {

// The run scene with a first-run script: a tap closes the how-to-play panel, a finger goes
// down during the fly-in and drags the ship right and up. Where the ship should be is
// found by playing the same script headless, so content tuning never breaks the test.
const char* kScene = "sc_Game";
const char* kScript = VORSILT_TEST_DATA "/desktop/run.touch";
constexpr long long kFrames = 600;

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const { return &rgb[static_cast<std::size_t>((y * width + x) * 3)]; }
};

bool load(const std::string& path, Picture& p) {
    int n = 0;
    unsigned char* data = stbi_load(path.c_str(), &p.width, &p.height, &n, 3);
    if (!data) return false;
    p.rgb.assign(data, data + static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 3);
    stbi_image_free(data);
    return true;
}

// Pixels within `radius` of (x, y) in the light blue of the ship's canopy or the cyan of its
// exhaust; nothing else in the run is that colour (the gun's shots are a deeper blue).
int shipPixelsNear(const Picture& p, int x, int y, int radius) {
    int count = 0;
    for (int j = std::max(0, y - radius); j < std::min(p.height, y + radius); ++j)
        for (int i = std::max(0, x - radius); i < std::min(p.width, x + radius); ++i) {
            const unsigned char* c = p.at(i, j);
            if (c[0] < 190 && c[1] > 150 && c[2] > 190) ++count;
        }
    return count;
}

// The ship's place after the script, in pixels from the top left of a 540 x 960 frame,
// from the same run played headless.
bool expectedShipPixel(int& x, int& y, std::string& why) {
    engine::WorldConfig config;
    config.seed = 1;  // `vorsilt play`'s default
    engine::HeadlessRunner runner(std::move(config));
    engine::World& world = runner.world();
    world.app().platform = "desktop";
    engine::Content content;
    const ::testing::AssertionResult loaded = testsupport::loadShippedGame(world, content);
    if (!loaded) {
        why = loaded.message();
        return false;
    }
    if (!runner.loadScriptFile(kScript, &why)) return false;
    world.loadScene(kScene);
    runner.run(kFrames);
    engine::Object* ship = world.findWithTag("Player");
    engine::Camera* camera = engine::Camera::main();
    if (!ship || !camera || world.scene().name() != kScene) {
        why = "the headless run did not keep the ship in the run scene";
        return false;
    }
    const engine::Vec3 px = camera->worldToScreenPoint(ship->position());
    x = static_cast<int>(px.x);
    y = world.screen().height - static_cast<int>(px.y);
    return true;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(DesktopSmoke, AScriptedRunDrawsTheSceneInAVirtualDisplay) {
    if (!haveVirtualDisplay()) GTEST_SKIP() << "xvfb-run is not installed";
    const fs::path dir = fs::path(::testing::TempDir()) / ("vorsilt_desktop_smoke_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string png = (dir / "frame.png").string(), log = (dir / "log.txt").string();
    const std::string command = inVirtualDisplay() +
                                VORSILT_BINARY + " play --scene " + kScene + " --frames " + std::to_string(kFrames) + " --touch-script " + kScript + " --screenshot " + png +
                                " --record-dir " + (dir / "record").string() + " > " + log + " 2>&1";
    const int status = testsupport::shell(command).status;
    const std::string output = readAll(log);
    ASSERT_EQ(status, 0) << command << "\n" << output;
    EXPECT_EQ(output.find("GL error"), std::string::npos) << output;
    EXPECT_NE(output.find("renderer: "), std::string::npos) << output;

    Picture p;
    ASSERT_TRUE(load(png, p)) << png;
    EXPECT_EQ(p.width, 540);
    EXPECT_EQ(p.height, 960);
    ASSERT_EQ(p.rgb.size(), 540u * 960u * 3u);

    // Not one flat colour: a scene's worth of different colours.
    std::set<unsigned> colours;
    for (std::size_t i = 0; i < p.rgb.size(); i += 3 * 7)
        colours.insert(static_cast<unsigned>(p.rgb[i] << 16 | p.rgb[i + 1] << 8 | p.rgb[i + 2]));
    EXPECT_GT(colours.size(), 50u);

    // The ship is where the script drove it, not where it started (the middle).
    int shipX = 0, shipY = 0;
    std::string why;
    ASSERT_TRUE(expectedShipPixel(shipX, shipY, why)) << why;
    ASSERT_GT(shipX, 270 + 60) << "the script should have moved the ship right";
    EXPECT_GT(shipPixelsNear(p, shipX, shipY, 30), 80) << "no ship near (" << shipX << ", " << shipY << ")";
    EXPECT_EQ(shipPixelsNear(p, 270, shipY, 20), 0);

    // Upside down or mirrored frames would put the score elsewhere: its dark digits are in
    // the top left corner and nothing dark is in the bottom left one.
    auto darkIn = [&](int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const unsigned char* c = p.at(x, y);
                if (c[0] < 70 && c[1] < 70 && c[2] < 90) ++n;
            }
        return n;
    };
    EXPECT_GT(darkIn(20, 200, 20, 90), 100);
    EXPECT_LT(darkIn(20, 200, 870, 940), 10);

    // The window's run, cut short by --frames, left its replay: it plays again headless to
    // the same end, and shows in the window.
    const std::string replay = (dir / "record" / "replays" / "run-000000.vrpl").string();
    ASSERT_TRUE(fs::exists(replay)) << output;
    const std::string check = std::string(VORSILT_BINARY) + " replay " + replay + " --json > " + log + " 2>&1";
    EXPECT_EQ(testsupport::shell(check).status, 0) << readAll(log);
    const std::string shown = (dir / "replay.png").string();
    const std::string watch = inVirtualDisplay() + VORSILT_BINARY + " play --replay " + replay +
                              " --frames 30 --screenshot " + shown + " > " + log + " 2>&1";
    ASSERT_EQ(testsupport::shell(watch).status, 0) << watch << "\n" << readAll(log);
    Picture q;
    ASSERT_TRUE(load(shown, q)) << shown;
    EXPECT_EQ(q.width, 540);
    fs::remove_all(dir);
}

TEST(DesktopSmoke, TheFlashReportMeasuresEveryFrameDrawn) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("vorsilt_flash_report_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string log = (dir / "log.txt").string();
    // A report that cannot be written is refused before the session starts.
    const std::string refused = std::string(VORSILT_BINARY) + " play --frames 1 --flash-report " +
                                (dir / "no/such/dir/report.json").string() + " > " + log + " 2>&1";
    EXPECT_EQ(testsupport::shell(refused).status, 2) << readAll(log);
    EXPECT_NE(readAll(log).find("cannot write the flash report"), std::string::npos) << readAll(log);

    if (!haveVirtualDisplay()) GTEST_SKIP() << "xvfb-run is not installed";
    const std::string report = (dir / "flash.json").string();
    const std::string command = inVirtualDisplay() + VORSILT_BINARY +
                                " play --scene sc_Game --frames 90 --reduce-flashing --flash-report " + report +
                                " --record-dir " + (dir / "record").string() + " > " + log + " 2>&1";
    ASSERT_EQ(testsupport::shell(command).status, 0) << command << "\n" << readAll(log);
    const auto j = nlohmann::json::parse(readAll(report), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << readAll(report);
    EXPECT_EQ(j["frames"], 90);
    // The how-to-play panel over a run that is just beginning: nothing flashes.
    EXPECT_EQ(j["violations"], 0);
    EXPECT_TRUE(j["worstFlashesPerSecond"].is_number());
    EXPECT_TRUE(j["worstRedFlashesPerSecond"].is_number());
    EXPECT_TRUE(j["windows"].is_array());
    fs::remove_all(dir);
}
