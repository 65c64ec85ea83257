// The vibration gate in front of the device's motor.
#include "ui/vibrate.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/scene.h"
#include "platform/services/fakes.h"
#include "platform/shared_state.h"
#include "run/keys.h"

using namespace vorsilt;

namespace {

// Each row stores one form of the setting, then fires the gate through the static call and through
// a component. Only the integer 1 may reach the motor; a missing key, another number or a value of
// the wrong type counts as off.
TEST(Vibrate, OnlyAStoredOneVibrates) {
    struct Case {
        const char* name;
        std::function<void(engine::Store&)> setting;
        int vibrations;  // per call
    };
    const Case cases[] = {
        {"fresh install", [](engine::Store&) {}, 0},
        {"switched off", [](engine::Store& s) { s.setInt(keys::vibration, 0); }, 0},
        {"switched on", [](engine::Store& s) { s.setInt(keys::vibration, 1); }, 1},
        {"odd value", [](engine::Store& s) { s.setInt(keys::vibration, 2); }, 0},
        {"damaged: a float", [](engine::Store& s) { s.setFloat(keys::vibration, 1.0f); }, 0},
        {"damaged: a string", [](engine::Store& s) { s.setString(keys::vibration, "1"); }, 0},
    };
    for (const Case& c : cases) {
        // Starts every row from clean shared state, so an earlier row's setting cannot decide this
        // one.
        engine::resetSharedState();
        engine::World world;
        c.setting(world.store());
        auto& motor = engine::FakeServices::of(world.services()).vibration;
        auto& gate = world.createObject("Settings").addComponent<Vibrate>();
        Vibrate::VibrateIfOn();
        EXPECT_EQ(motor.count, c.vibrations) << c.name << ", from code";
        gate.VibrateWhenOn();
        // The fake's count is not cleared between the two calls, so the switched-on row reads 1,
        // then 2.
        EXPECT_EQ(motor.count, 2 * c.vibrations) << c.name << ", from content";
    }
}

}  // namespace
