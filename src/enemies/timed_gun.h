#pragma once
// What the fixed-rate guns share: the projectile, its speed, the rate, the sound, and the
// countdown that re-arms after each shot (fired or not).
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"

namespace engine {
class AudioSource;
}

namespace vorsilt {

class TimedGun : public engine::Component {
public:
    // Settings.
    engine::Handle<engine::Object> bullet;  // projectile template
    float velocity = 0;                     // units per second
    float rateOfFire = 0;                   // shots per second
    engine::Handle<engine::AudioSource> Source;

    // Run-time state.
    float timer = 0;
    engine::Vec3 screenPos;  // the gun's last screen position

    void onStart() override;

protected:
    // Counts the frame down; true (and re-armed) when a shot is due.
    bool due();
    bool onScreen(float extraPixels);
    // One projectile from the gun's position along `direction`, with the gun's sound
    // started over. Null when there is no projectile template.
    engine::Object* fireAlong(engine::Vec2 direction);
    float interval() const { return 1.0f / rateOfFire; }  // a rate of 0 never fires
};

}  // namespace vorsilt
