// A scene played after others in one process goes exactly as it would in a new world:
// nothing a world keeps across scenes (pools of slots, the heap's addresses) may change
// the order things happen in, or a replay checked in a fresh process would not
// reproduce a run played late in a session.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "platform/tween.h"

using namespace engine;

namespace {

std::vector<std::string>* g_enabled = nullptr;

struct EnableOrder : Component {
    std::string label;
    void onEnable() override {
        if (g_enabled) g_enabled->push_back(label);
    }
};

// Starts tweens of one length on "a", "b" and "c", in that order, and returns the order
// they complete in.
std::vector<std::string> tweenCompletions(World& world) {
    auto* tweens = world.system<TweenSystem>();
    std::vector<std::string> done;
    for (const char* name : {"a", "b", "c"}) {
        Object& o = world.createObject(name);
        tweens->moveAlongPath(o, "Line", 0.5f, [&done, name](int) { done.emplace_back(name); }, 0);
    }
    for (int i = 0; i < 60; ++i) world.frame(1.0 / 60);
    return done;
}

}  // namespace

TEST(SessionState, TweensOfALaterSceneCompleteInTheOrderOfAFreshWorld) {
    resetSharedState();
    LogCapture quiet;
    auto setUp = [](World& w) {
        w.system<TweenSystem>()->paths().add("Line", {{0, 0}, {10, 0}});
        w.registerScene("run", [](World&) {});
    };
    World fresh;
    setUp(fresh);
    fresh.loadScene("run");
    fresh.frame(1.0 / 60);
    const std::vector<std::string> expected = tweenCompletions(fresh);
    ASSERT_EQ(expected.size(), 3u);

    // A session: a scene whose tweens die with it, frames of the next, then the run.
    World session;
    setUp(session);
    session.registerScene("menu", [](World& w) {
        for (int i = 0; i < 5; ++i)
            w.system<TweenSystem>()->moveAlongPath(w.createObject("m" + std::to_string(i)), "Line", 9, nullptr, 0);
    });
    session.loadScene("menu");
    session.frames(10, 1.0 / 60);
    session.loadScene("run");
    session.frames(3, 1.0 / 60);
    EXPECT_EQ(tweenCompletions(session), expected);
}

TEST(SessionState, CopiesMadeDuringABuildComeToLifeInCreationOrderWhateverTheirAddresses) {
    resetSharedState();
    LogCapture quiet;
    std::vector<std::string> enabled;
    g_enabled = &enabled;
    World world;
    Object& tmpl = world.createTemplate("Wave");
    std::vector<std::string> expected{"root"};
    tmpl.addComponent<EnableOrder>().label = "root";
    for (int i = 0; i < 8; ++i) {
        const std::string label = "c" + std::to_string(i);
        world.createObject(label, &tmpl).addComponent<EnableOrder>().label = label;
        expected.push_back(label);
    }
    // Freed memory is handed out again newest first: copies made after a batch of frees
    // sit at falling addresses, as they may late in a session.
    for (int round = 0; round < 3; ++round) {
        world.destroy(world.instantiate(tmpl));
        world.frame(1.0 / 60);
    }
    enabled.clear();
    world.beginBuild();
    world.instantiate(tmpl);
    world.endBuild();
    g_enabled = nullptr;
    EXPECT_EQ(enabled, expected);
}
