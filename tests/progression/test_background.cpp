// The scene's background colour and the contrast colour read from it.
#include "progression/background_manager.h"

#include <gtest/gtest.h>

#include "platform/camera.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "run/tags.h"

using namespace vorsilt;

namespace {

constexpr double kFrame = 1.0 / 60;

class BackgroundTest : public ::testing::Test {
protected:
    void SetUp() override { engine::resetSharedState(); }

    engine::Camera& camera(const char* name, bool main) {
        engine::Object& o = world.createObject(name);
        if (main) o.setTag(tags::MainCamera);
        return o.addComponent<engine::Camera>();
    }
    // Built as a scene would be: settings first, then the component comes to life.
    BackgroundManager& manager(engine::Color start, engine::Camera* driven = nullptr) {
        world.beginBuild();
        auto& m = world.createObject("Background").addComponent<BackgroundManager>();
        m.startColor = start;
        m.Camera = driven;
        world.endBuild();
        return m;
    }
    engine::World world;
};

TEST_F(BackgroundTest, ContrastIsBlackOnlyAboveHalfValue) {
    struct Case {
        engine::Color background;
        engine::Color contrast;
    };
    const engine::Color black = engine::Color::black(), white = engine::Color::white();
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f, 1}, white},     // exactly half
        {{0.5001f, 0.2f, 0.1f, 1}, black},  // just above, on one channel
        {{0, 0, 0.4f, 1}, white},           // saturated dark blue
        {{1, 1, 0.6f, 1}, black},           // pale yellow
        {{0.1f, 0.9f, 0.1f, 0}, black},     // alpha plays no part
        {{0.2f, 0.2f, 0.2f, 1}, white},
        {{0, 0, 0, 0}, white},              // the process-start colour
    };
    for (const Case& c : cases) {
        BackgroundManager::BGColor = c.background;
        EXPECT_EQ(BackgroundManager::GetInvertColor(), c.contrast)
            << c.background.r << " " << c.background.g << " " << c.background.b;
    }
}

TEST_F(BackgroundTest, TheSceneStartColourReachesTheCameraAndFollowsLaterChanges) {
    engine::Camera& main = camera("Main Camera", true);
    const engine::Color start{0.1f, 0.2f, 0.3f, 1};
    manager(start);
    EXPECT_EQ(BackgroundManager::BGColor, start);  // on creation, before any frame
    world.frame(kFrame);
    EXPECT_EQ(main.backgroundColor, start);

    const engine::Color darker{0.05f, 0.1f, 0.15f, 1};  // as a rush darkens it
    BackgroundManager::BGColor = darker;
    world.frame(kFrame);
    EXPECT_EQ(main.backgroundColor, darker);
}

TEST_F(BackgroundTest, DrivesTheCameraItIsGivenElseTheMainOne) {
    engine::Camera& main = camera("Main Camera", true);
    engine::Camera& other = camera("Other", false);
    const engine::Color mainBefore = main.backgroundColor;
    const engine::Color start{0.7f, 0.1f, 0.1f, 1};
    manager(start, &other);
    world.frame(kFrame);
    EXPECT_EQ(other.backgroundColor, start);
    EXPECT_EQ(main.backgroundColor, mainBefore);
}

}  // namespace
