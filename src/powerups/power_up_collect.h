#pragma once
// A power-up pickup: blinks out its life, and hands its power-up to the manager when the
// ship flies into it.
#include <string>

#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/render_model.h"
#include "powerups/blink_sequences.h"

namespace engine {
template <class T> class Reflect;
class AudioSource;
}

namespace vorsilt {

class PowerUpCollect : public engine::Component {
public:
    float lifeTimer = 8;
    float blinkDelay = 0.02f;
    std::string powerUpName;
    engine::Color powerUpColor{1, 1, 1, 1};
    // The object with the power-up manager; left unset (a template cannot point into a
    // scene) it is the run's "GameManager".
    engine::Handle<engine::Object> gameManager;
    engine::SpriteRef invert;    // for dark backgrounds
    engine::SpriteRef original;  // the sprite it was made with, for light ones
    engine::Handle<engine::AudioSource> Source;

    void Effect(const std::string& name, engine::Color color, engine::Object& ship);

    void onCreate() override;
    void onFrame() override;
    void onTriggerEnter(engine::Collider& other) override;
    static void reflect(engine::Reflect<PowerUpCollect>& r);

    static constexpr float kBlinkFrom = 3.5f;  // seconds of life left when the blinking starts
    static constexpr float kPulseHz = 1;       // the softer pulse's rate, with "Reduce flashing"

private:
    void blink(double now);
    void pulse();
    BlinkSequences blinks_;
    bool collected_ = false;
};

}  // namespace vorsilt
