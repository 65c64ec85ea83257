#pragma once
// A small run world for the enemy tests: a camera at the origin (the top edge at y = 8),
// the ship, and helpers to step exact frames and build objects.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/audio_source.h"
#include "platform/camera.h"
#include "platform/physics.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "platform/type_info.h"
#include "run/tags.h"

namespace vorsilt::testing {

constexpr double kFrame = 1.0 / 60;

struct EnemyRig {
    engine::World world;
    engine::Object* ship = nullptr;

    EnemyRig() {
        engine::resetSharedState();
        engine::Object& cam = world.createObject("Main Camera");
        cam.setTag(tags::MainCamera);
        cam.addComponent<engine::Camera>();
        ship = &world.createObject("Ship");
        ship->setTag(tags::Player);
        ship->setPosition({0, -5, 0});
        // Every parameter the enemy parts signal, so animators can be read back.
        engine::AnimatorController c;
        c.name = "EnemyTest";
        for (const char* b : {"Hit"}) c.parameters.push_back({b, engine::ParamKind::Bool, 0});
        for (const char* t : {"isShooting", "hit"}) c.parameters.push_back({t, engine::ParamKind::Trigger, 0});
        c.states.push_back({"Idle", "", 1});
        world.system<engine::AnimationSystem>()->library().addController(c);
        // Half a second of sound, so sources can be seen playing.
        auto clip = std::make_shared<engine::AudioClip>();
        clip->name = kClip;
        clip->samples.assign(48000 / 2, 0.1f);
        world.system<engine::AudioSystem>()->library()[kClip] = clip;
    }
    static constexpr const char* kClip = "blip";

    void frames(int n) { world.frames(n, kFrame); }
    // Steps whole frames until scaled time reaches `t`.
    void until(double t) {
        while (world.time().time < t - 1e-9) world.frame(kFrame);
    }
    double now() { return world.time().time; }

    // An object built switched off, so settings can be set before anything runs.
    engine::Object& dormant(const std::string& name, engine::Vec3 pos = {}, engine::Object* parent = nullptr) {
        engine::Object& o = world.createObject(name, parent);
        o.setActive(false);
        o.setPosition(pos);
        return o;
    }
    engine::Animator& animator(engine::Object& o) {
        auto& a = o.addComponent<engine::Animator>();
        a.controller = "EnemyTest";
        return a;
    }
    // A projectile template with a sprite, a body and a trigger.
    engine::Object& bulletTemplate(const std::string& name, const char* tag = tags::EnemyBullets) {
        engine::Object& t = world.createTemplate(name);
        t.setTag(tag);
        t.addComponent<engine::SpriteRenderer>();
        t.addComponent<engine::Rigidbody>();
        t.addComponent<engine::CircleCollider>().radius = 0.1f;
        return t;
    }
    // Live copies of a template, by their copy name.
    std::vector<engine::Object*> copiesOf(const std::string& name) {
        std::vector<engine::Object*> out;
        for (const auto& o : world.scene().objects())
            if (o->name == name && !o->isDestroyed()) out.push_back(o.get());
        return out;
    }
};

// Degrees of a direction, in [0, 360).
inline float degreesOf(engine::Vec2 v) {
    float d = std::atan2(v.y, v.x) * engine::kRad2Deg;
    return d < 0 ? d + 360 : d;
}

}  // namespace vorsilt::testing

namespace vorsilt::testing {

// Content names every setting exactly: each type must list these under these names.
struct SettingsCase {
    const char* type;
    std::vector<const char*> fields;
};
inline void expectSettings(const std::vector<SettingsCase>& cases) {
    for (const SettingsCase& c : cases) {
        const engine::TypeInfo* t = engine::TypeRegistry::instance().find(c.type);
        ASSERT_NE(t, nullptr) << c.type;
        for (const char* f : c.fields) EXPECT_NE(t->field(f), nullptr) << c.type << "." << f;
        EXPECT_EQ(t->fields.size(), c.fields.size()) << c.type;
    }
}

}  // namespace vorsilt::testing
