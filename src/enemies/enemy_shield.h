#pragma once
// An enemy's shield: swallows the player's projectiles that touch it, with a flash and a sound.
#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class Animator;
class AudioSource;
}

namespace vorsilt {

class EnemyShield : public engine::Component {
public:
    engine::Handle<engine::Animator> animator;
    engine::Handle<engine::AudioSource> source;

    static void reflect(engine::Reflect<EnemyShield>& r);
    void onCreate() override;
    void onTriggerEnter(engine::Collider& other) override;
};

}  // namespace vorsilt
