#pragma once
// The snakes' movement: sweeps to one side and down, then chases the ship, side after
// side; a ship that is not below the snake is lost from sight, and with it the gun.
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class EnemyFollowPlayer : public engine::Component {
public:
    // Settings.
    float speed = 100;                  // units per second; also scales the turning
    engine::Vec2 timeBetweenMovements;  // range of the cycle length, seconds
    float timeTowards = 0;              // seconds of chasing at the end of each cycle
    int startRotation = 0;

    // Run-time state.
    engine::Handle<engine::Object> player;
    float timer = 0;
    bool direction = false;  // true sweeps to the left
    engine::Vec3 whereToLook;

    static constexpr float kSweepX = 7;       // sideways target of a sweep
    static constexpr float kSweepDrop = 10;   // how far below itself a sweep (or a lost snake) heads
    static constexpr float kSightMargin = 1;  // the ship must be this far below to be seen
    static constexpr float kTurnRate = 0.002f;

    static void reflect(engine::Reflect<EnemyFollowPlayer>& r);
    void onStart() override;
    void onFrame() override;

private:
    void SnakeMovement();
    void Look();
    void moveTowards(engine::Vec3 target);
    float drawCycle();
};

}  // namespace vorsilt
