#pragma once
// What both darters share: the aim shadow, aiming at the ship, turning slowly towards the
// aimed point, and the delayed switch from aiming to darting.
#include <string>

#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class AudioSource;
}

namespace vorsilt {

class DarterMovement : public engine::Component {
public:
    // Settings.
    float speed = 1;                 // world units per second while darting
    float timeBetweenMovements = 0;  // seconds
    int startRotation = 0;           // degrees, so a sprite drawn any way faces its target
    engine::Handle<engine::Object> objectShadow;  // template of the aim shadow
    engine::Handle<engine::AudioSource> source;
    std::string dartSound;           // clip

    // Run-time state.
    engine::Handle<engine::Object> player;
    engine::Handle<engine::Object> shadow;
    float timer = -2;                // the first aim phase starts on the first frame
    bool set = false;                // the dart sound has played for this dart
    engine::Vec3 whereToLook;

    static constexpr float kLookRate = 3;          // turning factor per second
    static constexpr float kShadowReturnSpeed = 4; // units per second back under the enemy

    // The settings both darters list (the caller includes platform/reflect.h).
    template <class T>
    static void reflectDarter(engine::Reflect<T>& r) {
        r.field("speed", &T::speed)
            .field("timeBetweenMovements", &T::timeBetweenMovements)
            .field("startRotation", &T::startRotation)
            .field("objectShadow", &T::objectShadow)
            .field("source", &T::source)
            .field("dartSound", &T::dartSound);
    }

    void onStart() override;
    void onDisable() override;
    void onDestroy() override;

protected:
    bool alive() const;  // the enemy keeps its collider while it lives
    void Find();
    void LookSlowly();
    void HideShadow();
    void SetShadow();
    // Clears `set` now and sets `timer` to timeBetweenMovements `seconds` from now. One is
    // asked for on every aim frame; they overlap, so the dart timer is held there until the
    // last of them is due. Kept as a window of due times rather than one routine a frame.
    void Wait(float seconds);
    // Runs the waits that are due; called at the end of the frame's work.
    void runDueWaits();
    // Straight towards whereToLook at `speed`, with the dart sound once per dart.
    void dartStep();

private:
    bool waiting_ = false;
    long long firstFrame_ = 0;  // a wait never ends in the frame that asked for it
    double firstDue_ = 0;
    double lastDue_ = 0;
};

}  // namespace vorsilt
