#pragma once
// One ring around the ship. Rings stack outwards, each a quarter bigger than the last,
// and a hit always costs the outermost one.
#include <string>

#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class AudioSource;
class Collider;
}

namespace vorsilt {

class Shield : public engine::Component {
public:
    // Rings in place; never below 0.
    static inline int numShields = 0;
    static void resetStatics();

    engine::Handle<engine::Object> player;           // the ship, found at start
    engine::Handle<engine::AudioSource> Source;      // the ship's audio player
    std::string startAudio, deathAudio;              // clip names

    // Breaks a ring after this one was touched (the biggest ring plays the break).
    void DropShield();
    // The ring with the largest x-scale (first found on a tie); none resets the count.
    static engine::Object* FindBiggestShield();
    // Set once the ring is lost: it is on its way out and breaks no second time.
    bool breaking() const { return breaking_; }

    void onStart() override;
    void onFrame() override;
    void onTriggerEnter(engine::Collider& other) override;
    static void reflect(engine::Reflect<Shield>& r);

private:
    void markDead();
    bool breaking_ = false;
};

}  // namespace vorsilt
