// The same seed and the same inputs give the same world, step for step.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/hash.h"
#include "platform/physics.h"
#include "platform/scene.h"
#include "platform/shared_state.h"

using namespace engine;

namespace {

// Spawns drifting bullets at random, counts hits, and re-aims in a routine.
struct Spawner : Component {
    Handle<Object> bullet;
    long long hits = 0;
    Routine reaim() {
        for (;;) {
            // 0.37 s is no whole number of 0.02 s steps (18.5 of them), so the moment of waking
            // depends on how time adds up.
            co_await wait(0.37);
            object().setPosition({random().range(-4.0f, 4.0f), random().range(-7.0f, 7.0f), 0});
        }
    }
    void onStart() override { startRoutine(reaim()); }
    void onPhysicsStep() override {
        if (random().range(0, 100) < 30) {
            Vec2 d = random().insideUnitCircle();
            Object& b = world().instantiate(*bullet, object().position());
            b.getComponent<Rigidbody>()->velocity = d * 6.0f;
            world().destroy(b, random().range(0.5f, 2.0f));
        }
    }
    void onTriggerEnter(Collider&) override { ++hits; }
};

// Folds everything into one running digest, so the order of the objects counts as well as their
// values. Positions go in as raw bytes: there is no tolerance.
uint64_t hashWorld(World& w, const Spawner& s) {
    uint64_t h = engine::kGameHashStart;
    auto mix = [&h](const void* p, size_t n) { h = engine::fnv1a(p, n, h); };
    for (const auto& o : w.scene().objects()) {
        Vec3 p = o->position();
        mix(&p, sizeof p);
        mix(o->name.data(), o->name.size());
    }
    mix(&s.hits, sizeof s.hits);
    // Two worlds can look alike after drawing a different number of random values; the next value
    // tells them apart. Drawing it advances the generator.
    uint32_t r = w.random().next();
    mix(&r, sizeof r);
    return h;
}

uint64_t run(uint64_t seed, int steps) {
    // Both runs share one process, so what the first leaves in shared state must not reach the
    // second.
    resetSharedState();
    WorldConfig cfg;
    cfg.seed = seed;
    World w(std::move(cfg));
    Object& t = w.createTemplate("Bullet");
    t.addComponent<CircleCollider>().radius = 0.1f;
    t.addComponent<Rigidbody>();
    Object& target = w.createObject("Target");
    target.addComponent<CircleCollider>().radius = 1.0f;
    auto& sp = target.addComponent<Spawner>();
    sp.bullet = &t;
    w.frames(steps, 0.02);
    // Without hits the digests could agree while the collisions went untested.
    EXPECT_GT(sp.hits, 0);
    return hashWorld(w, sp);
}

}  // namespace

TEST(Determinism, SameSeedSameStateAfterTenThousandSteps) {
    uint64_t a = run(42, 10000);
    uint64_t b = run(42, 10000);
    EXPECT_EQ(a, b);
    // Another seed must change the digest, or equality above would prove nothing.
    EXPECT_NE(a, run(43, 10000));
}
