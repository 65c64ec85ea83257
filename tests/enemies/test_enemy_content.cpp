// The shipped enemy templates: each one, shot at by the player, dies once, reports its kind
// and leaves the scene.
#include <gtest/gtest.h>

#include "support/shipped_game.h"

#include <string>
#include <vector>

#include "enemies/enemy_health.h"
#include "game.h"
#include "platform/camera.h"
#include "platform/content.h"
#include "platform/physics.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "platform/store.h"
#include "powerups/power_up_manager.h"
#include "run/keys.h"
#include "run/player_shooting.h"
#include "run/stats.h"
#include "run/tags.h"

using namespace engine;
using namespace vorsilt;

namespace {

// Each entry serves three times: as the template's name, as the input to its kill counter key and
// as the test's name suffix. GoogleTest therefore needs the entries to be unique and made of
// letters, digits or underscores.
const char* const kEnemies[] = {
    "Spinners",      "ShieldedSpinners", "ExplodingSpinners", "Darters",         "ShieldedDarters",
    "Snakes",        "DartingSnakes",    "MissileSnakes",     "GiantSnakes",     "Fighters",
    "LaserFighters", "MissileFighters",  "Bombers",           "BombSpawnSpinners", "TankyBombSpawnSpinners",
    "ShieldedBombSpinners",
};

class EnemyContent : public ::testing::TestWithParam<const char*> {
protected:
    World world;
    Content content;
    Object* manager = nullptr;
    // Taken from the shipped PlayerBullet template, so hand-made shots collide under the same
    // layer as the real ones.
    int playerShotLayer = 0;

    void SetUp() override {
        // Goes first: the kill count and bullet damage are static and outlive a world, and the
        // test's loop runs only while the count is zero.
        resetSharedState();
        openBareSceneWithContent(world, content);
        // A fatal assertion inside the helper returns only from the helper, so setup has to stop
        // itself here.
        if (HasFatalFailure()) return;
        Object& cam = world.createObject("Main Camera");
        cam.setTag(tags::MainCamera);
        cam.addComponent<Camera>();
        manager = &world.createObject(names::GameManager);
        manager->addComponent<PowerUpManager>();
        Object& ship = world.createObject("Ship");
        ship.setTag(tags::Player);
        ship.setPosition({0, -6, 0});
        ship.addComponent<CircleCollider>().radius = 0.3f;
        PlayerShooting::bulletDamage = 10;
        Object* shot = world.findTemplate("PlayerBullet");
        ASSERT_NE(shot, nullptr);
        playerShotLayer = shot->layer;
    }

    // A player shot on the target; it touches on the next physics step.
    void shootAt(Vec3 at) {
        // Built from parts instead of copied from the template, with no velocity set, so the shot
        // starts right on its target.
        Object& b = world.createObject("PlayerBullet(Clone)");
        b.setTag(tags::PlayerBullets);
        b.layer = playerShotLayer;
        b.setPosition(at);
        b.addComponent<CircleCollider>().radius = 0.1f;
        b.addComponent<Rigidbody>();
        b.addComponent<SpriteRenderer>();
    }
};

TEST_P(EnemyContent, ShotDownItDiesOnceCountsItsKindAndLeaves) {
    const std::string kind = GetParam();
    Object* original = world.findTemplate(kind);
    ASSERT_NE(original, nullptr) << kind;
    EXPECT_EQ(original->name, kind);

    Object& enemy = world.instantiate(*original, Vec3{0, 3, 0});
    // The handle turns false once the object is gone, so it can be tested at the end, when the
    // plain reference may dangle.
    Handle<Object> root = &enemy;
    EnemyHealth* health = enemy.getComponent<EnemyHealth>();
    // Health may sit on a child, which is why shots aim at the health's own object and not at the
    // root.
    if (!health) health = enemy.getComponentInChildren<EnemyHealth>(true);
    ASSERT_NE(health, nullptr) << kind << " has no EnemyHealth";
    EXPECT_EQ(health->object().tag(), tags::Enemy);
    // The run hands the manager over; a template cannot point into the scene.
    health->powerUpManager = manager;

    const std::string key = keys::killCounter(kind);
    // Only the difference is checked, so the stored count need not start at zero.
    const int before = world.store().getInt(key);
    // Shields come and go; keep shooting until it falls, for at most 20 s.
    for (int step = 0; step < 1000 && Stats::enemiesDestroyed == 0; ++step) {
        // Aimed afresh each step because the target moves; 1000 steps of 0.02 s make the 20 s. The
        // loop checks the kill count before reading health again, so it stops using the pointer
        // once the kill is counted.
        shootAt(health->object().position());
        world.frame(0.02);
    }
    ASSERT_EQ(Stats::enemiesDestroyed, 1) << kind << " never died";

    // 300 frames at 60 a second give 5 s, in which a leftover shot hitting the dying enemy would
    // show up as a second kill.
    world.frames(300, 1.0 / 60);  // its fade, and any shots still arriving
    EXPECT_EQ(Stats::enemiesDestroyed, 1) << kind;
    EXPECT_EQ(world.store().getInt(key), before + 1) << kind << " kill key " << key;
    EXPECT_FALSE(root) << kind << " is still in the scene after its fade";
}

// Names each case after its enemy instead of its index, as in
// Shipped/EnemyContent.ShotDownItDiesOnceCountsItsKindAndLeaves/Snakes.
INSTANTIATE_TEST_SUITE_P(Shipped, EnemyContent, ::testing::ValuesIn(kEnemies),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

}  // namespace
