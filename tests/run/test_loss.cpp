// Player damage: the hurt period, invulnerability, death recorded once, the way to the
// end panel in real time, and the camera shake.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/physics.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/services/fakes.h"
#include "platform/shared_state.h"
#include "run/keys.h"
#include "run/loss_conditions.h"
#include "run/shake_behavior.h"
#include "run/tags.h"
#include "run/time_manager.h"

using namespace engine;
using namespace vorsilt;

namespace {

constexpr double kFrame = 0.02;  // one physics step a frame at time scale 1

// The run's pieces that the damage logic touches, in a world of its own.
struct LossRig {
    // Scene callbacks registered below capture this rig, so it has to stay at one address for as
    // long as the world can load scenes.
    World world;
    Object* ship = nullptr;
    Object* body = nullptr;
    Object* background = nullptr;
    Object* hurtExhaust = nullptr;
    Object* exhaust = nullptr;
    LossConditions* loss = nullptr;
    int menuLoads = 0;
    double menuLoadedAt = -1;

    LossRig() {
        // Hurt, death, last hit and the requested time scale are static, so without this reset one
        // rig would inherit the outcome of the one before.
        resetSharedState();
        // Vibration is switched on in the record so that the fake service's count can stand for
        // the number of hits that were accepted.
        world.store().setInt(keys::vibration, 1);
        // A bare menu scene that only notes when it was loaded. It has no panel loader, so the
        // stored panel name stays readable after the change.
        world.registerScene(names::sc_Menu, [this](World& w) {
            ++menuLoads;
            menuLoadedAt = w.time().realtimeSinceStartup;
        });
        world.createObject("Time").addComponent<TimeManager>();
        background = &world.createObject("HurtBackground");
        // The flash starts both transparent and inactive, so a hit has to change its colour and
        // switch it on for the checks to pass.
        background->addComponent<SpriteRenderer>().color = Color::clear();
        background->setActive(false);
        hurtExhaust = &world.createObject("HurtExhaust");
        hurtExhaust->setActive(false);
        exhaust = &world.createObject("Exhaust");
        // A template is not itself found as "DeadExpand(Clone)"; that name appears once the death
        // has made an instance of it.
        Object& boom = world.createTemplate("DeadExpand");

        ship = &world.createObject("Ship");
        ship->setTag(tags::Player);
        ship->setPosition({0, -3, 0});
        ship->addComponent<SpriteRenderer>();
        ship->addComponent<CircleCollider>().radius = 0.5f;
        body = &world.createObject(names::PlayerBody, ship);
        body->addComponent<SpriteRenderer>();
        loss = &ship->addComponent<LossConditions>();
        loss->lifeTimer = 3;
        loss->hurtBackground = background;
        loss->hurtExhaust = hurtExhaust;
        loss->Exhaust = exhaust;
        loss->deadExpand = &boom;
        // The fields are wired before this frame because the components start in it, and the hurt
        // period is measured from the length of 3 given above.
        world.frame(kFrame);
    }

    // Puts a small collider at the ship's own position, so the two overlap at the next physics
    // step without any movement. A hit may destroy the object, so a caller that looks at it
    // afterwards keeps a Handle, which then turns false, and not the reference.
    Object& enemyThing(const std::string& name = "EnemyBullet", const char* tag = tags::EnemyBullets) {
        Object& b = world.createObject(name);
        b.setTag(tag);
        b.setPosition(ship->position());
        b.addComponent<CircleCollider>().radius = 0.1f;
        return b;
    }
    Color bodyColor() const { return body->getComponent<SpriteRenderer>()->color; }
    bool colliderOn() const { return ship->getComponent<CircleCollider>()->enabled(); }
    int vibrations() { return FakeServices::of(world.services()).vibration.count; }
    // Reads zero until a death has been recorded, since the rig never writes this counter.
    int runsRecorded() { return world.store().getInt(keys::timesplayed); }
};

void expectColor(Color got, Color want, const std::string& what) {
    EXPECT_FLOAT_EQ(got.r, want.r) << what;
    EXPECT_FLOAT_EQ(got.g, want.g) << what;
    EXPECT_FLOAT_EQ(got.b, want.b) << what;
    EXPECT_FLOAT_EQ(got.a, want.a) << what;
}

}  // namespace

TEST(Loss, AHitHurtsSlowsTimeTintsAndFlashesThenTheShipRecovers) {
    struct Case {
        bool rush;
        float after;  // time scale in the last second of the hurt period
    };
    // The rush case shows that a hit overrides a faster scale with 0.7 and that the last second
    // gives back the 1.6 requested earlier, not plain 1.
    for (Case c : {Case{false, 1.0f}, Case{true, 1.6f}}) {
        LossRig rig;
        if (c.rush) TimeManager::request(TimeManager::Ask::Rush, 1.6f);
        // The handle is taken before the frame, because the hit destroys the bullet during it.
        Handle<Object> bullet = &rig.enemyThing();
        rig.world.frame(kFrame);

        ASSERT_TRUE(LossConditions::hurt);
        EXPECT_FALSE(LossConditions::hasLost);
        EXPECT_FALSE(bullet) << "a plain enemy bullet is stopped";
        EXPECT_FLOAT_EQ(TimeManager::timeScale, 0.7f);
        EXPECT_FLOAT_EQ(rig.world.timeScale(), 0.7f);
        EXPECT_FLOAT_EQ(ShakeBehavior::shakeDuration, ShakeBehavior::duration);
        EXPECT_EQ(rig.vibrations(), 1);
        EXPECT_TRUE(rig.background->activeSelf());
        expectColor(rig.background->getComponent<SpriteRenderer>()->color, {1, 0, 0, 0.7f}, "hurt background");
        EXPECT_TRUE(rig.hurtExhaust->activeSelf());
        EXPECT_FALSE(rig.exhaust->activeSelf());

        // Through the hurt period: black and untouchable for 0.3 s, then red; 0.7 until
        // its last second.
        int frames = 0;
        // At 0.7 a frame advances game time by 0.014 s, so the first two seconds take about 143
        // frames and the last one about 50 at scale 1 or 31 at 1.6. The limit of 1000 only ends
        // the loop if the hurt period never does.
        while (LossConditions::hurt && frames++ < 1000) {
            // Sampled before the frame, since tint and collider are compared with the timer as the
            // frame found it. The time-scale check below reads the timer after the frame instead.
            const float elapsed = rig.loss->startLifeTime - rig.loss->lifeTimer;
            rig.world.frame(kFrame);
            // The frame that ends the hurt period already restores the ship, so the in-period
            // expectations no longer apply to it.
            if (!LossConditions::hurt) break;
            const bool invulnerable = elapsed < 0.3f;
            expectColor(rig.bodyColor(), invulnerable ? Color::black() : Color::red(), "at " + std::to_string(elapsed));
            // Invulnerability works by switching the ship's collider off, so nothing can make
            // contact until it is back on.
            EXPECT_EQ(rig.colliderOn(), !invulnerable) << "at " << elapsed;
            EXPECT_FLOAT_EQ(TimeManager::timeScale, rig.loss->lifeTimer > 1 ? 0.7f : c.after) << "at " << elapsed;
        }
        ASSERT_FALSE(LossConditions::hurt);
        expectColor(rig.bodyColor(), Color::white(), "recovered");
        EXPECT_FLOAT_EQ(TimeManager::timeScale, c.after);
        EXPECT_FALSE(rig.hurtExhaust->activeSelf());
        EXPECT_TRUE(rig.exhaust->activeSelf());
        EXPECT_FLOAT_EQ(rig.background->getComponent<SpriteRenderer>()->color.a, 0.7f) << "full strength to the end";

        // Afterwards the flash fades out and goes.
        float alpha = 0.7f;
        // The alpha has to drop on each frame, including the one that hides the flash, so the last
        // value read is the one at which it went.
        for (int i = 0; i < 500 && rig.background->activeSelf(); ++i) {
            rig.world.frame(kFrame);
            const float a = rig.background->getComponent<SpriteRenderer>()->color.a;
            EXPECT_LT(a, alpha);
            alpha = a;
        }
        EXPECT_FALSE(rig.background->activeSelf());
        EXPECT_LE(alpha, 0.05f);
        // A hit that the ship survives must not count as a finished run.
        EXPECT_EQ(rig.runsRecorded(), 0);
    }
}

TEST(Loss, ASecondBulletDuringInvulnerabilityCannotTouchTheShip) {
    struct Case {
        const char* when;
        int framesBetween;
    };
    // The first case needs the collider to go off between two contacts of one step. In the second,
    // five frames are at most 0.07 s of scaled time, well inside the 0.3 s of invulnerability.
    for (Case c : {Case{"same physics step", 0}, Case{"0.1 s later", 5}}) {
        LossRig rig;
        rig.enemyThing("First");
        Handle<Object> second;
        if (c.framesBetween == 0) second = &rig.enemyThing("Second");
        rig.world.frame(kFrame);
        if (c.framesBetween > 0) {
            // One frame has already run with the first bullet, hence one fewer here.
            rig.world.frames(c.framesBetween - 1, kFrame);
            second = &rig.enemyThing("Second");
        }
        // A single slowed frame of 0.014 s may hold no physics step of 0.02 s, but two make 0.028
        // s and must hold one, so the second bullet does get its chance to touch.
        rig.world.frames(2, kFrame);
        EXPECT_TRUE(LossConditions::hurt) << c.when;
        EXPECT_FALSE(LossConditions::hasLost) << c.when;
        // A plain bullet is removed on contact, so one that still exists was never in contact.
        EXPECT_TRUE(second) << c.when << ": the second bullet never touched";
        EXPECT_EQ(rig.vibrations(), 1) << c.when;
        EXPECT_EQ(rig.runsRecorded(), 0) << c.when;
    }
}

TEST(Loss, TheSecondHitKillsRecordsTheRunOnceAndEndsAfterThreeQuartersOfARealSecond) {
    LossRig rig;
    rig.enemyThing("First");
    rig.world.frame(kFrame);
    rig.world.frames(40, kFrame);  // 0.56 s of scaled time: vulnerable again, still hurt
    ASSERT_TRUE(LossConditions::hurt);
    ASSERT_TRUE(rig.colliderOn());

    // Two lethal bullets in one physics step.
    rig.enemyThing("Second");
    rig.enemyThing("Third");
    rig.world.frame(kFrame);
    // Real time is used because game time stops with the death.
    const double diedAt = rig.world.time().realtimeSinceStartup;

    EXPECT_TRUE(LossConditions::hasLost);
    EXPECT_EQ(rig.runsRecorded(), 1);
    // The fatal hit is the last one recorded, not the one that arrived after it.
    EXPECT_EQ(LossConditions::lastHit.name, "Second");
    EXPECT_EQ(LossConditions::lastHit.tag, tags::EnemyBullets);
    // The bullet has no parent, so its path is just its name.
    EXPECT_EQ(LossConditions::lastHit.path, "Second");
    EXPECT_EQ(rig.world.store().getInt(keys::gamesfinished), 1);
    // One for the first hit and one for the fatal hit; the third bullet adds none.
    EXPECT_EQ(rig.vibrations(), 2);
    EXPECT_FLOAT_EQ(TimeManager::timeScale, 0);
    EXPECT_FALSE(rig.ship->getComponent<SpriteRenderer>()->enabled());
    EXPECT_NE(rig.world.find("DeadExpand(Clone)"), nullptr);

    // Game time stays frozen while real time runs to the end panel.
    const double realStep = 0.05;
    // The condition looks one step ahead, so the loop makes 14 frames and stops 0.70 s after the
    // death. Aiming at 0.74 and not 0.75 keeps rounding from letting the loading frame slip in.
    while (rig.world.time().realtimeSinceStartup + realStep < diedAt + 0.74) {
        rig.world.frame(realStep);
        ASSERT_EQ(rig.menuLoads, 0);
        ASSERT_FLOAT_EQ(rig.world.timeScale(), 0) << "the hurt period must not thaw a dead run";
    }
    // These frames reach 0.75 s and 0.80 s, so the load falls in one or the other, within the
    // tolerance of one step.
    rig.world.frames(2, realStep);
    EXPECT_EQ(rig.menuLoads, 1);
    EXPECT_NEAR(rig.menuLoadedAt, diedAt + 0.75, realStep + 1e-9);
    EXPECT_EQ(rig.world.store().getString(keys::menuPanel), "End");
    EXPECT_EQ(rig.runsRecorded(), 1);
}

TEST(Loss, OnlyEnemiesAndTheirBulletsCountAndOnlyPlainBulletsAreStopped) {
    struct Case {
        const char* name;
        const char* tag;
        bool hurts, removed;
    };
    const Case cases[] = {
        {"EnemyBullet", tags::EnemyBullets, true, true},
        {"EnemyLaserShot", tags::EnemyBullets, true, false},
        {"Spinner", tags::Enemy, true, false},
        {"Diamond", "Pickup", false, false},
    };
    for (const Case& c : cases) {
        LossRig rig;
        // The two values differ so that a save is visible: 0.5 must be overwritten by 0.9. Finding
        // 0.9 and not 0.7 also shows that the scale is saved before the hit slows time.
        TimeManager::request(TimeManager::Ask::Rush, 0.9f);
        TimeManager::prevSavedPauseTime = 0.5f;
        Handle<Object> other = &rig.enemyThing(c.name, c.tag);
        rig.world.frame(kFrame);
        EXPECT_FLOAT_EQ(TimeManager::prevSavedPauseTime, 0.9f) << c.name << ": every contact saves the scale";
        EXPECT_EQ(LossConditions::hurt, c.hurts) << c.name;
        EXPECT_EQ(LossConditions::lastHit.name, c.hurts ? c.name : "") << c.name << ": only counted hits are recorded";
        EXPECT_EQ(LossConditions::lastHit.tag, c.hurts ? c.tag : "") << c.name;
        // The laser carries the same tag as the plain bullet, so it is the name that decides
        // whether a bullet is removed.
        EXPECT_EQ(!other, c.removed) << c.name;
        if (other) {
            EXPECT_NE(other->getComponent<CircleCollider>(), nullptr) << c.name;
        }
    }
}

TEST(Shake, RunsOnRealTimeAndARestartGoesBackToFullLength) {
    resetSharedState();
    World world;
    Object& cam = world.createObject("Main Camera");
    cam.setPosition({0, 0, -10});
    auto& shake = cam.addComponent<ShakeBehavior>();
    world.setTimeScale(0);  // paused or dead: the shake still plays out
    world.frame(0.04);
    // With no shake requested the camera must rest where it was placed, which the offsets below
    // are measured from.
    EXPECT_EQ(cam.position(), (Vec3{0, 0, -10}));

    ShakeBehavior::TriggerShake();
    world.frames(2, 0.04);
    ShakeBehavior::TriggerShake();  // restarts at 0.15 s
    int shaken = 0;
    for (int i = 0; i < 10; ++i) {
        world.frame(0.04);
        const Vec3 off = cam.position() - Vec3{0, 0, -10};
        if (off.sqrLength() > 0) ++shaken;
        EXPECT_LE(off.length(), shake.shakeMagnitude + 1e-5f);
    }
    // After the restart the time left before each frame is 0.15, 0.11, 0.07 and 0.03 s, giving
    // four shaken frames. Without a restart only 0.07 s would remain, for two frames, and adding
    // the lengths would give six.
    EXPECT_EQ(shaken, 4) << "0.15 s at 0.04 s a frame";
    EXPECT_EQ(cam.position(), (Vec3{0, 0, -10}));
    EXPECT_FLOAT_EQ(ShakeBehavior::shakeDuration, 0);
}
