#pragma once
// A plain enemy that stands in until the real enemy kinds arrive: it drifts down, fires
// at the ship now and then, and dies after a few hits of the player's bullets.
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class StandInEnemy : public engine::Component {
public:
    float health = 6;
    int points = 5;
    float speed = 1.0f;
    float fireInterval = 1.4f;
    float bulletSpeed = 5.0f;
    engine::Handle<engine::Object> bullet;
    engine::Color color{0.85f, 0.2f, 0.35f, 1};
    static void reflect(engine::Reflect<StandInEnemy>& r);

    void onStart() override;
    void onFrame() override;
    void onTriggerEnter(engine::Collider& other) override;

private:
    float fireTimer_ = 0;
    float sway_ = 0;
    bool dead_ = false;
};

// Sends stand-in enemies in at a rising rate.
class StandInSpawner : public engine::Component {
public:
    engine::Handle<engine::Object> enemy;
    float firstDelay = 2.0f;
    float interval = 2.5f;
    float minInterval = 0.6f;
    float speedUp = 0.97f;  // the interval shrinks by this factor per spawn
    static void reflect(engine::Reflect<StandInSpawner>& r);
    void onFrame() override;

private:
    float timer_ = 0;
    bool started_ = false;
};

}  // namespace vorsilt
