// Trigger world under a shmup's load, side by side with Box2D 2.4 running the same
// scenario: enemy bullets, player bullets, enemies and the ship, wrapping around a
// 12 x 20 region so the counts stay fixed and contacts keep happening.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "platform/physics_world.h"

#ifdef VORSILT_HAVE_BOX2D
#include <box2d/box2d.h>
#endif

namespace {

using engine::Vec2;
namespace phys = engine::phys;

enum Layer : int { EnemyBullets, PlayerBullets, Enemy, Player };
// Pairs that contact; no bullet meets a bullet, no enemy an enemy.
constexpr int kContacts[][2] = {{EnemyBullets, Player}, {PlayerBullets, Enemy}, {Enemy, Player}};

constexpr float kStep = 0.02f;
constexpr float kHalfW = 6.0f, kHalfH = 10.0f;
constexpr int kEnemies = 60;
constexpr uint32_t kSeed = 20240611;

struct Spawn {
    Vec2 pos, vel;
    float radius;
    int layer;
};

// Portable across standard libraries, unlike std::uniform_real_distribution.
float uniform(std::mt19937& rng, float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(rng() >> 8) * (1.0f / 16777216.0f);
}

std::vector<Spawn> makeScenario(int enemyBullets, int playerBullets) {
    std::mt19937 rng(kSeed);
    std::vector<Spawn> out;
    auto anywhere = [&] { return Vec2{uniform(rng, -kHalfW, kHalfW), uniform(rng, -kHalfH, kHalfH)}; };
    // Ship and enemies start in the view and drift slowly enough to stay clear of the
    // wrap edges during the begin-count check: both worlds then test the same positions.
    out.push_back({{0, -6}, {0.5f, 0}, 0.3f, Player});
    for (int i = 0; i < kEnemies; ++i)
        out.push_back({{uniform(rng, -4, 4), uniform(rng, -6, 8)},
                       {uniform(rng, -0.25f, 0.25f), uniform(rng, -0.25f, 0.25f)},
                       0.4f,
                       Enemy});
    for (int i = 0; i < playerBullets; ++i) out.push_back({anywhere(), {0, 20}, 0.08f, PlayerBullets});
    for (int i = 0; i < enemyBullets; ++i) {
        float angle = uniform(rng, 200, 340) * engine::kDeg2Rad, speed = uniform(rng, 2, 6);
        out.push_back({anywhere(), {std::cos(angle) * speed, std::sin(angle) * speed}, 0.1f, EnemyBullets});
    }
    return out;
}

// Moves a point that left the region to the other side; true if it moved.
bool wrap(float& x, float& y) {
    bool moved = false;
    if (x < -kHalfW) x += 2 * kHalfW, moved = true;
    else if (x > kHalfW) x -= 2 * kHalfW, moved = true;
    if (y < -kHalfH) y += 2 * kHalfH, moved = true;
    else if (y > kHalfH) y -= 2 * kHalfH, moved = true;
    return moved;
}

class OurScene {
public:
    explicit OurScene(const std::vector<Spawn>& spawns) {
        world_.reserve(static_cast<uint32_t>(spawns.size()), static_cast<uint32_t>(spawns.size()), 4096);
        for (int a = 0; a < phys::kLayerCount; ++a)
            for (int b = a; b < phys::kLayerCount; ++b) world_.setLayerContacts(a, b, false);
        for (const auto& c : kContacts) world_.setLayerContacts(c[0], c[1], true);
        for (const Spawn& s : spawns) {
            phys::BodyId body = world_.createBody({.position = s.pos, .linearVelocity = s.vel});
            phys::ColliderDef def;
            def.radius = s.radius;
            def.layer = s.layer;
            def.body = body;
            world_.createCollider(def);
            bodies_.push_back(body);
        }
    }
    // One physics step of the game: wrap, then step. Returns the step's begin events.
    uint32_t frame() {
        for (phys::BodyId b : bodies_) {
            phys::Pose p = world_.bodyPose(b);
            if (wrap(p.position.x, p.position.y)) world_.setBodyPose(b, p.position, p.angle);
        }
        world_.step(kStep);
        return world_.stats().begins;
    }
    const phys::TriggerWorld& world() const { return world_; }

private:
    phys::TriggerWorld world_;
    std::vector<phys::BodyId> bodies_;
};

#ifdef VORSILT_HAVE_BOX2D
// Sensors on dynamic bodies, zero gravity, filtering by category and mask bits. Sleeping
// and continuous collision are off: bullets never rest and sensors take no TOI. Sensor
// contacts carry no constraints, so the iteration counts (1, 1) change nothing measurable.
class Box2DScene : public b2ContactListener {
public:
    explicit Box2DScene(const std::vector<Spawn>& spawns) : world_(b2Vec2(0, 0)) {
        world_.SetContactListener(this);
        world_.SetAllowSleeping(false);
        world_.SetContinuousPhysics(false);
        uint16_t masks[4] = {};
        for (const auto& c : kContacts) {
            masks[c[0]] |= static_cast<uint16_t>(1u << c[1]);
            masks[c[1]] |= static_cast<uint16_t>(1u << c[0]);
        }
        for (const Spawn& s : spawns) {
            b2BodyDef bd;
            bd.type = b2_dynamicBody;
            bd.position.Set(s.pos.x, s.pos.y);
            bd.linearVelocity.Set(s.vel.x, s.vel.y);
            bd.allowSleep = false;
            b2Body* body = world_.CreateBody(&bd);
            // Circles have no skin in Box2D: the same shape as ours.
            b2CircleShape circle;
            circle.m_radius = s.radius;
            b2FixtureDef fd;
            fd.shape = &circle;
            fd.isSensor = true;
            fd.density = 1;
            fd.filter.categoryBits = static_cast<uint16_t>(1u << s.layer);
            fd.filter.maskBits = masks[s.layer];
            body->CreateFixture(&fd);
            bodies_.push_back(body);
        }
    }
    void BeginContact(b2Contact*) override { ++begins_; }
    uint32_t frame() {
        begins_ = 0;
        for (b2Body* b : bodies_) {
            b2Vec2 p = b->GetPosition();
            if (wrap(p.x, p.y)) b->SetTransform(p, b->GetAngle());
        }
        world_.Step(kStep, 1, 1);
        return begins_;
    }
    int32_t contactCount() const { return world_.GetContactCount(); }

private:
    b2World world_;
    std::vector<b2Body*> bodies_;
    uint32_t begins_ = 0;
};
#endif

template <class Scene>
void runScene(benchmark::State& state) {
    auto scene = std::make_unique<Scene>(makeScenario(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
    for (int i = 0; i < 10; ++i) scene->frame();  // let capacities grow
    uint64_t begins = 0;
    for (auto _ : state) begins += scene->frame();
    state.counters["begins/step"] = benchmark::Counter(static_cast<double>(begins), benchmark::Counter::kAvgIterations);
    state.counters["bodies"] = static_cast<double>(state.range(0) + state.range(1) + kEnemies + 1);
}

void BM_TriggerWorld(benchmark::State& state) {
    runScene<OurScene>(state);
}

#ifdef VORSILT_HAVE_BOX2D
void BM_Box2D(benchmark::State& state) {
    runScene<Box2DScene>(state);
}

// Both worlds must see the same contacts, or the timings compare different work.
void BM_BeginCountsAgree(benchmark::State& state) {
    auto spawns = makeScenario(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const auto steps = static_cast<int>(state.range(2));
    uint64_t ours = 0, theirs = 0;
    for (auto _ : state) {
        auto a = std::make_unique<OurScene>(spawns);
        auto b = std::make_unique<Box2DScene>(spawns);
        ours = theirs = 0;
        for (int i = 0; i < steps; ++i) {
            ours += a->frame();
            theirs += b->frame();
        }
    }
    state.counters["ours"] = static_cast<double>(ours);
    state.counters["box2d"] = static_cast<double>(theirs);
    double off = std::fabs(static_cast<double>(ours) - static_cast<double>(theirs)) /
                 std::max(1.0, static_cast<double>(theirs));
    std::string line = "begins over " + std::to_string(steps) + " steps: ours " + std::to_string(ours) +
                       ", Box2D " + std::to_string(theirs);
    state.SetLabel(line);
    if (ours == 0 || off > 0.01) state.SkipWithError(("begin counts differ by more than 1%: " + line).c_str());
}
#endif

// Each scenario's runs sit next to each other in the output.
[[maybe_unused]] const bool registered = [] {
    // The last number is how many steps the begin counts are compared over (fewer for the
    // big one: Box2D takes seconds there).
    for (auto [enemyBullets, playerBullets, checkSteps] : {std::tuple{2000, 300, 300}, std::tuple{10000, 1000, 100}}) {
        benchmark::RegisterBenchmark("BM_TriggerWorld", BM_TriggerWorld)
            ->Args({enemyBullets, playerBullets})
            ->Unit(benchmark::kMicrosecond);
#ifdef VORSILT_HAVE_BOX2D
        benchmark::RegisterBenchmark("BM_Box2D", BM_Box2D)
            ->Args({enemyBullets, playerBullets})
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_BeginCountsAgree", BM_BeginCountsAgree)
            ->Args({enemyBullets, playerBullets, checkSteps})
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
#endif
    }
    return true;
}();

}  // namespace
