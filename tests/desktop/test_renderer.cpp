// What the effects pass receives from a profile: each effect switched on only when its
// profile says so, and a volume's weight easing it towards no effect.
#ifdef VORSILT_HAVE_DESKTOP

#include <gtest/gtest.h>

#include <cmath>

#include "platform/gles/renderer.h"

using namespace engine;
using namespace engine::gles;

TEST(PostSettings, OnlyWhatTheProfileSwitchesOnRuns) {
    EXPECT_FALSE(PostSettings::from(nullptr, 1, 0).any());

    EffectsProfile p;
    EXPECT_FALSE(PostSettings::from(&p, 1, 0).any());  // everything off
    p.vignette.enabled = true;
    p.vignette.intensity = 0;  // on, but it would change nothing
    EXPECT_FALSE(PostSettings::from(&p, 1, 0).any());

    struct Case {
        void (*set)(EffectsProfile&);
        bool grading, vignette, grain, chroma;
    };
    const Case cases[] = {
        {[](EffectsProfile& e) { e.colorGrading.enabled = true; }, true, false, false, false},
        {[](EffectsProfile& e) { e.vignette = {true, 0.4f, 0.3f, {0, 0, 0, 1}}; }, false, true, false, false},
        {[](EffectsProfile& e) { e.grain = {true, 0.5f, 1.0f}; }, false, false, true, false},
        {[](EffectsProfile& e) { e.chromaticAberration = {true, 0.2f}; }, false, false, false, true},
    };
    for (const Case& c : cases) {
        EffectsProfile e;
        c.set(e);
        PostSettings s = PostSettings::from(&e, 1, 0);
        EXPECT_EQ(s.grading, c.grading);
        EXPECT_EQ(s.vignette, c.vignette);
        EXPECT_EQ(s.grain, c.grain);
        EXPECT_EQ(s.chroma, c.chroma);
        EXPECT_FALSE(PostSettings::from(&e, 0, 0).any());  // a volume of no weight
    }
}

TEST(PostSettings, GradingNumbersAndWeight) {
    EffectsProfile p;
    p.colorGrading.enabled = true;
    p.colorGrading.postExposure = 1;    // one stop: twice as bright
    p.colorGrading.contrast = 50;
    p.colorGrading.saturation = -100;   // grey
    p.colorGrading.hueShift = 120;      // red -> green
    p.colorGrading.colorFilter = {1, 0.5f, 0.5f, 1};
    p.chromaticAberration = {true, 0.8f};

    PostSettings full = PostSettings::from(&p, 1, 0);
    EXPECT_FLOAT_EQ(full.exposure, 2);
    EXPECT_FLOAT_EQ(full.contrast, 1.5f);
    EXPECT_FLOAT_EQ(full.saturation, 0);
    // The hue matrix (columns) turns pure red into pure green.
    const float* m = full.hue;
    EXPECT_NEAR(m[0], 0, 1e-5f);  // red out of red
    EXPECT_NEAR(m[1], 1, 1e-5f);  // green out of red
    EXPECT_NEAR(m[2], 0, 1e-5f);

    PostSettings half = PostSettings::from(&p, 0.5f, 0);
    EXPECT_NEAR(half.exposure, std::sqrt(2.0f), 1e-5f);
    EXPECT_FLOAT_EQ(half.contrast, 1.25f);
    EXPECT_FLOAT_EQ(half.saturation, 0.5f);
    EXPECT_FLOAT_EQ(half.filter.g, 0.75f);
    EXPECT_FLOAT_EQ(half.chromaIntensity, 0.4f);

    // Out-of-range settings are held to their ranges rather than trusted.
    p.colorGrading.contrast = -500;
    p.vignette = {true, 7, -1, {0, 0, 0, 1}};
    PostSettings clamped = PostSettings::from(&p, 3, 0);
    EXPECT_FLOAT_EQ(clamped.contrast, 0);
    EXPECT_FLOAT_EQ(clamped.vignetteIntensity, 1);
    EXPECT_GT(clamped.vignetteSmoothness, 0);
}

#endif  // VORSILT_HAVE_DESKTOP
