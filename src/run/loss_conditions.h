#pragma once
// Player damage: the hurt period, death, and the way back to the menu.
#include <string>

#include "platform/handle.h"
#include "platform/object.h"
#include "platform/routine.h"

namespace engine {
template <class T> class Reflect;
class AudioSource;
}

namespace vorsilt {

class LossConditions : public engine::Component {
public:
    static inline bool hurt = false;
    static inline bool hasLost = false;
    // What the last counted hit was (tag, name, path in the scene); empty until a hit,
    // cleared at run start. The simulator reports it as the cause of death.
    struct LastHit {
        std::string tag, name, path;
    };
    static inline LastHit lastHit;
    static void resetStatics();

    // Settings.
    float lifeTimer = 3;               // length of a hurt period; counts down while hurt
    float invlulnerabilityTime = 0.3f; // untouchable at the start of a hurt period
    engine::Handle<engine::Object> hurtBackground;  // full-screen sprite, red while hurt
    engine::Handle<engine::Object> hurtExhaust;
    engine::Handle<engine::Object> Exhaust;
    engine::Handle<engine::Object> deadExpand;      // template of the death effect
    std::string ouch;                  // clip on the first hit
    std::string deathSound;            // clip on death

    float startLifeTime = 0;
    engine::Handle<engine::Object> player;        // child "Player", the visible body
    engine::Handle<engine::AudioSource> source;

    static constexpr float kHurtTimeScale = 0.7f;
    static constexpr float kEndDelay = 0.75f;     // real seconds from death to the end panel
    static constexpr float kFadeRate = 1.5f;

    static void reflect(engine::Reflect<LossConditions>& r);
    void onStart() override;
    void onFrame() override;
    void onTriggerEnter(engine::Collider& other) override;

private:
    bool invulnerable() const { return hurt && startLifeTime - lifeTimer < invlulnerabilityTime; }
    void becomeHurt();
    void die();
    void tintPlayer(engine::Color c);
    void fadeHurtBackground();
    void setColliderOn(bool on);
    engine::Routine endRun();
};

}  // namespace vorsilt
