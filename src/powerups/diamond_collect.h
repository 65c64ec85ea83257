#pragma once
// The touchable part of a diamond: blinks out its life; taken by the ship, it pays one
// diamond at once and sends a small one flying to the HUD counter.
#include <string>

#include "platform/handle.h"
#include "platform/object.h"
#include "powerups/blink_sequences.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class DiamondCollect : public engine::Component {
public:
    float lifeTimer = 10;
    float blinkDelay = 0.02f;
    engine::Handle<engine::Object> scoreText;  // the flying diamond (MoveTopRight)
    std::string collect;                       // collect sound

    void onCreate() override;
    void onFrame() override;
    void onTriggerEnter(engine::Collider& other) override;
    static void reflect(engine::Reflect<DiamondCollect>& r);

private:
    engine::Object& diamondRoot() const;
    BlinkSequences blinks_;
    bool collected_ = false;
};

}  // namespace vorsilt
