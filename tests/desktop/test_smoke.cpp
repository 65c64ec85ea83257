// The whole desktop front end, as CI sees it: `vorsilt play` in a virtual display with
// Mesa's software renderer, a scripted run, the last frame written as a PNG.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

// PNG reading, for this test only.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include "platform/gles/stb.h"

namespace fs = std::filesystem;

namespace {

// The scene and script the run uses. Until the run scene has a drag script of its own,
// this is a small scene of one of everything the renderer draws; its ship starts at
// world (0, -4) and the script's arrow key moves it 2 units right, to (2, -4): pixel
// (390, 720) from the top of a 540 x 960 frame (60 pixels a unit).
const char* kScene = "sc_DesktopSmoke";
const char* kScript = VORSILT_TEST_DATA "/desktop/smoke.touch";
const char* kContent = VORSILT_TEST_DATA "/desktop";
constexpr int kShipX = 390, kShipY = 720;
constexpr int kShipStartX = 270;
constexpr int kShipColor[3] = {0xff, 0x8c, 0x1a};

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

// Pixels within `radius` of (x, y) close to the ship's colour (the theme grades it a little).
int shipPixelsNear(const Picture& p, int x, int y, int radius) {
    int count = 0;
    for (int j = std::max(0, y - radius); j < std::min(p.height, y + radius); ++j)
        for (int i = std::max(0, x - radius); i < std::min(p.width, x + radius); ++i) {
            const unsigned char* c = p.at(i, j);
            int d = 0;
            for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(static_cast<int>(c[k]) - kShipColor[k]));
            if (d < 48) ++count;
        }
    return count;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(DesktopSmoke, AScriptedRunDrawsTheSceneInAVirtualDisplay) {
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    const fs::path dir = fs::path(::testing::TempDir()) / ("vorsilt_desktop_smoke_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string png = (dir / "frame.png").string(), log = (dir / "log.txt").string();
    // Under the sanitizers, the child still stops on any memory error; only leak checking
    // is off, as the GL driver and the desktop bus keep allocations past exit (our own
    // code's leaks are the unit tests' to find).
    const std::string command = std::string("ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" LIBGL_ALWAYS_SOFTWARE=1 ") +
                                "xvfb-run -a -s \"-screen 0 1024x1024x24\" " +
                                VORSILT_BINARY + " play --content " + kContent + " --scene " + kScene +
                                " --frames 600 --touch-script " + kScript + " --screenshot " + png +
                                " --record-dir " + (dir / "record").string() + " > " + log + " 2>&1";
    const int status = std::system(command.c_str());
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

    // The ship is where the script drove it, not where it started.
    EXPECT_GT(shipPixelsNear(p, kShipX, kShipY, 30), 150);
    EXPECT_EQ(shipPixelsNear(p, kShipStartX, kShipY, 20), 0);

    // Upside down or mirrored frames would put the score panel's text elsewhere: the top
    // band holds the bright yellow score, the bottom band none of it.
    auto yellowIn = [&](int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < p.width; ++x) {
                const unsigned char* c = p.at(x, y);
                if (c[0] > 200 && c[1] > 170 && c[2] < 120) ++n;
            }
        return n;
    };
    EXPECT_GT(yellowIn(20, 110), 200);
    EXPECT_EQ(yellowIn(850, 960), 0);
    fs::remove_all(dir);
}
