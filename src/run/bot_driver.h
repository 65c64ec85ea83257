#pragma once
// The simulator's dodging player: one finger that drags the ship away from enemy bullets,
// bodies, bombs and lasers and toward pickups and diamonds, with a human's reaction delay
// and an unsteady hand, so that the enemies' pressure ends every run.
#include <cstdint>
#include <vector>

#include "platform/math.h"
#include "platform/physics_world.h"
#include "platform/random.h"

namespace engine {
class World;
class Object;
class PhysicsSystem;
}  // namespace engine

namespace vorsilt {

struct BotSettings {
    int planEveryFrames = 6;     // a new decision this often (real frames)
    int reactionFrames = 12;     // decisions use what was seen this many frames ago
    float maxSpeed = 11;         // fastest ship travel the finger asks for, units per second
    float aimNoiseDegrees = 18;  // spread of the direction actually dragged
    float speedNoise = 0.3f;     // relative spread of the drag speed
    float lapseChance = 0.06f;   // chance that a decision is skipped (the old drag goes on)
    float foresight = 0.5f;      // share of the reaction delay the bot makes up by extrapolating
    float safety = 0.55f;        // clearance it tries to keep, units
    float homeY = -4.5f;         // where it likes to sit
    float pickupRange = 20;      // power-ups nearer than this attract it
    float diamondRange = 3;      // diamonds only this near: it will not risk a run for one
    float homeWeight = 0.03f;    // pull toward homeY
    float aimWeight = 1.0f;      // pull under the nearest enemy above, per unit of x
    float pickupWeight = 1.5f;   // pull toward the nearest pickup, per unit of distance
};

class DodgingBot {
public:
    explicit DodgingBot(BotSettings settings = {});

    const BotSettings& settings() const { return settings_; }

    // A new run: forget what was seen; its hand's noise comes from the world's seed and the
    // run's number, apart from the game's own draws.
    void beginRun(uint64_t worldSeed, int runIndex);

    // One frame with the finger down at `finger` (screen pixels) and the ship under control:
    // where the finger goes this frame. It never leaves the screen.
    engine::Vec2 steer(engine::World& world, engine::Object& ship, engine::Vec2 finger, float realDt);

private:
    struct Threat {
        uint64_t id;       // packed handle, to match enemies between looks
        engine::Vec2 p, v;
        float r;
        float reach = 1e9f;  // how far it can travel along v before it stops (darters)
        uint64_t target = 0; // packed handle when it can be shot down (has hit points), else 0
    };
    struct Beam {  // a laser column: dangerous between t0 and t1 (game seconds after the look)
        float x, halfWidth, yBottom, yTop, t0, t1;
    };
    struct Look {
        long long frame = -1;
        float timeScale = 1;
        float gameTime = 0;
        std::vector<Threat> bullets, enemies;
        std::vector<Beam> beams;
        std::vector<engine::Vec2> pickups;   // power-ups
        std::vector<engine::Vec2> diamonds;
    };

    void look(engine::World& world, engine::Object& ship, Look& into);
    void estimateEnemyVelocities(Look& now, const Look& before) const;
    void plan(const Look& seen, engine::Vec2 ship, float ageSeconds);
    float danger(const Look& seen, engine::Vec2 from, engine::Vec2 velocity, float ageSeconds) const;

    BotSettings settings_;
    engine::Random random_;
    std::vector<Look> looks_;  // a ring, one look per decision
    long long frame_ = 0;
    engine::Vec2 drag_;        // the current drag, units per second of ship travel
    uint64_t prey_ = 0;        // the enemy it is lining up under
    bool haveTarget_ = false;  // a drag has been made: the ship's own target counts
    float ceiling_ = 2.5f;     // how high it lets the ship go now (higher while fetching)
    std::vector<engine::Object*> found_;
    std::vector<engine::phys::ColliderId> query_;
    engine::PhysicsSystem* physics_ = nullptr;
    uint32_t pickupMask_ = 0;
    bool pickupMaskKnown_ = false;
};

}  // namespace vorsilt
