#pragma once
// An exploding spinner: each player projectile that hits it may scatter diamonds.
#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class EnemyDiamondBomb : public engine::Component {
public:
    engine::Handle<engine::Object> Diamond;  // the diamond pickup
    int numRewards = 0;

    int percentChanceDiamond = 0;  // from the record, at creation

    static constexpr float kScatter = 0.6f;  // half-width of the square the diamonds land in

    static void reflect(engine::Reflect<EnemyDiamondBomb>& r);
    void onCreate() override;
    void onStart() override;
    void onTriggerEnter(engine::Collider& other) override;
};

}  // namespace vorsilt
