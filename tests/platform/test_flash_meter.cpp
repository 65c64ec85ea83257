// The flash measure on synthetic frame sequences at 60 frames a second: what flashes
// too often, over too large an area, or in saturated red fails; the rest passes.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/flash_meter.h"

using engine::FlashMeter;

namespace {

constexpr int kW = 40, kH = 72;  // a portrait picture as the front end reads it back
constexpr double kDt = 1.0 / 60;

struct Rgb {
    uint8_t r, g, b;
};
constexpr Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255}, kRed{255, 0, 0}, kLightGrey{235, 235, 235};
// As bright as pure red, so only the red rule can see the change.
constexpr Rgb kGreenAsBrightAsRed{0, 148, 0};

// Plays `seconds` of a rectangle (the top rows `rows` and left `cols` of the picture)
// switching between two colours every half period, over a steady background.
FlashMeter play(double hz, int rows, int cols, Rgb a, Rgb b, Rgb background = kBlack, double seconds = 3) {
    FlashMeter meter;
    std::vector<uint8_t> px(kW * kH * 3);
    const int frames = static_cast<int>(seconds * 60);
    for (int f = 0; f < frames; ++f) {
        const Rgb on = static_cast<int>(f * 2 * hz / 60) % 2 == 0 ? a : b;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const Rgb c = y < rows && x < cols ? on : background;
                uint8_t* p = &px[static_cast<std::size_t>((y * kW + x) * 3)];
                p[0] = c.r;
                p[1] = c.g;
                p[2] = c.b;
            }
        meter.addFrame(px.data(), kW, kH, 3, kDt);
    }
    return meter;
}

}  // namespace

TEST(FlashMeter, ThreeFlashesASecondIsTheLimit) {
    struct Case {
        const char* what;
        double hz;
        int rows, cols;
        Rgb a, b;
        bool fails;
    } cases[] = {
        {"full screen black/white at 4 Hz", 4, kH, kW, kBlack, kWhite, true},
        {"full screen black/white at 3 Hz", 3, kH, kW, kBlack, kWhite, false},
        {"full screen black/white at 2 Hz", 2, kH, kW, kBlack, kWhite, false},
        {"full screen every frame", 30, kH, kW, kBlack, kWhite, true},
        {"small icon (3.5 %) at 10 Hz", 10, 5, 20, kBlack, kWhite, false},
        {"icon of 6.4 % at 4 Hz", 4, 8, 23, kBlack, kWhite, true},
        {"red over a third of the screen at 4 Hz", 4, kH / 3, kW, kBlack, kRed, true},
        {"red over a third of the screen at 2 Hz", 2, kH / 3, kW, kBlack, kRed, false},
        {"two light greys at 10 Hz: never dark enough", 10, kH, kW, kLightGrey, kWhite, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FlashMeter m = play(c.hz, c.rows, c.cols, c.a, c.b);
        EXPECT_EQ(m.frames(), 180);
        EXPECT_EQ(m.violations() > 0, c.fails);
        EXPECT_EQ(m.worstFlashesPerSecond() > 3 || m.worstRedFlashesPerSecond() > 3, c.fails);
    }
}

TEST(FlashMeter, CountsFlashesAsPairsOfTransitions) {
    EXPECT_DOUBLE_EQ(play(4, kH, kW, kBlack, kWhite).worstFlashesPerSecond(), 4);
    EXPECT_DOUBLE_EQ(play(2, kH, kW, kBlack, kWhite).worstFlashesPerSecond(), 2);
    // A single change of the whole screen is half a flash, and never a violation.
    FlashMeter once = play(0.5, kH, kW, kBlack, kWhite, kBlack, 1.5);
    EXPECT_DOUBLE_EQ(once.worstFlashesPerSecond(), 0.5);
}

TEST(FlashMeter, RedIsMeasuredOnItsOwn) {
    // Red against a green of the same brightness: no general flash, a red one.
    FlashMeter m = play(4, kH / 3, kW, kGreenAsBrightAsRed, kRed);
    EXPECT_LT(m.worstFlashesPerSecond(), 1);
    EXPECT_DOUBLE_EQ(m.worstRedFlashesPerSecond(), 4);
    EXPECT_GT(m.violations(), 0);
}

TEST(FlashMeter, TheAreaIsWhatFlashesTooOftenInOneFieldOfView) {
    // Two icons 10 pixels wide blinking at 5 Hz in opposite phases: they never change the
    // same way at once, yet each spot flashes too often, so their areas add up when both
    // fit in one field (a square of a fifth of the picture, 24 x 24 here).
    struct Case {
        const char* what;
        int rows;  // of each icon
        int x2, y2;  // where the second one starts
        bool fails;
    } cases[] = {
        {"two icons of 2 % side by side", 6, 12, 0, false},
        {"two icons of 3 % side by side", 9, 12, 0, true},
        {"two icons of 3 % in far corners", 9, kW - 10, kH - 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FlashMeter meter;
        std::vector<uint8_t> px(kW * kH * 3);
        auto paint = [&](int x0, int y0, bool lit) {
            for (int y = y0; y < y0 + c.rows; ++y)
                for (int x = x0; x < x0 + 10; ++x) {
                    uint8_t* p = &px[static_cast<std::size_t>((y * kW + x) * 3)];
                    p[0] = p[1] = p[2] = lit ? 255 : 0;
                }
        };
        for (int f = 0; f < 180; ++f) {
            std::fill(px.begin(), px.end(), 0);
            const bool phase = (f / 6) % 2 == 0;
            paint(0, 0, phase);
            paint(c.x2, c.y2, !phase);
            meter.addFrame(px.data(), kW, kH, 3, kDt);
        }
        EXPECT_EQ(meter.violations() > 0, c.fails);
    }
}

TEST(FlashMeter, AnEdgeSweepingOverTheScreenIsNoFlash) {
    // A dark ring spreading from the middle over a white screen (a shock wave): every
    // spot darkens and brightens once, many spots at once, on every frame of it.
    FlashMeter meter;
    std::vector<uint8_t> px(kW * kH * 3);
    for (int f = 0; f < 120; ++f) {
        const double outer = f * 1.2, inner = outer - 6;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const double d = std::hypot(x - kW / 2.0, y - kH / 2.0);
                const uint8_t v = d < outer && d >= inner ? 20 : 255;
                uint8_t* p = &px[static_cast<std::size_t>((y * kW + x) * 3)];
                p[0] = p[1] = p[2] = v;
            }
        meter.addFrame(px.data(), kW, kH, 3, kDt);
    }
    EXPECT_EQ(meter.violations(), 0);
    EXPECT_LE(meter.worstFlashesPerSecond(), 1);
}

TEST(FlashMeter, AChainGlidingOverTheSameSpotsIsMotionNotFlashing) {
    // Bands of dark squares (4 wide, 4 apart) sliding a pixel a frame over a light screen:
    // every spot goes dark 7.5 times a second, each time because a square moved onto it.
    // Standing still and swapping dark and light in place instead, the same picture flashes.
    for (const bool slides : {true, false}) {
        SCOPED_TRACE(slides ? "sliding" : "swapping in place");
        FlashMeter meter;
        std::vector<uint8_t> px(kW * kH * 3);
        for (int f = 0; f < 120; ++f) {
            const int shift = slides ? f : (f / 4) % 2 * 4;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    const bool dark = y % 12 < 6 && (x + shift) % 8 < 4;
                    uint8_t* p = &px[static_cast<std::size_t>((y * kW + x) * 3)];
                    p[0] = p[1] = p[2] = dark ? 20 : 240;
                }
            meter.addFrame(px.data(), kW, kH, 3, kDt);
        }
        EXPECT_EQ(meter.violations() > 0, !slides);
    }
}

TEST(FlashMeter, SlowFadesAreOneTransitionEach) {
    // Full screen fading black to white and back once a second: two transitions a second.
    FlashMeter meter;
    std::vector<uint8_t> px(kW * kH * 4);
    for (int f = 0; f < 240; ++f) {
        const int t = f % 60;
        const auto v = static_cast<uint8_t>(t < 30 ? t * 255 / 30 : (60 - t) * 255 / 30);
        for (std::size_t i = 0; i < px.size(); i += 4) px[i] = px[i + 1] = px[i + 2] = v, px[i + 3] = 255;
        meter.addFrame(px.data(), kW, kH, 4, kDt);
    }
    EXPECT_EQ(meter.violations(), 0);
    EXPECT_DOUBLE_EQ(meter.worstFlashesPerSecond(), 1);
}

TEST(FlashMeter, ReportsOneWindowPerStretchOverTheLimit) {
    // 4 Hz for two seconds, quiet for two, 4 Hz again: two stretches.
    FlashMeter meter;
    std::vector<uint8_t> px(kW * kH * 3);
    for (int f = 0; f < 360; ++f) {
        const bool quiet = f >= 120 && f < 240;
        std::fill(px.begin(), px.end(), static_cast<uint8_t>(!quiet && (f / 8) % 2 ? 255 : 0));
        meter.addFrame(px.data(), kW, kH, 3, kDt);
    }
    const auto report = nlohmann::json::parse(meter.reportJson());
    EXPECT_EQ(report["frames"], 360);
    EXPECT_EQ(report["violations"], 2);
    ASSERT_EQ(report["windows"].size(), 2u);
    EXPECT_GE(report["windows"][0]["lastFrame"].get<int>(), 119);
    EXPECT_LT(report["windows"][0]["lastFrame"].get<int>(), 200);
    EXPECT_GE(report["windows"][1]["firstFrame"].get<int>(), 240);
    EXPECT_GT(report["worstFlashesPerSecond"].get<double>(), 3);
    EXPECT_EQ(report["worstRedFlashesPerSecond"], 0);
}

TEST(FlashMeter, BadPicturesAreIgnoredAndANewSizeStartsAfresh) {
    FlashMeter meter;
    std::vector<uint8_t> px(kW * kH * 4, 0);
    meter.addFrame(nullptr, kW, kH, 4, kDt);
    meter.addFrame(px.data(), 0, kH, 4, kDt);
    meter.addFrame(px.data(), kW, kH, 2, kDt);
    EXPECT_EQ(meter.frames(), 0);
    // A resize between a black and a white frame is not a change of the picture.
    meter.addFrame(px.data(), kW, kH, 4, kDt);
    std::fill(px.begin(), px.end(), 255);
    meter.addFrame(px.data(), kW / 2, kH, 4, kDt);
    EXPECT_EQ(meter.frames(), 2);
    EXPECT_DOUBLE_EQ(meter.worstFlashesPerSecond(), 0);
}
