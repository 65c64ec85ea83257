#pragma once
// A laser: only its warning look for `warningTime`, then the beam for `shotLength`, then gone.
#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class EnemyLaser : public engine::Component {
public:
    engine::Handle<engine::Object> shot;  // the child that is the dangerous beam
    float warningTime = 0;
    float shotLength = 0;

    float timer = 0;

    static void reflect(engine::Reflect<EnemyLaser>& r);
    void onStart() override;
    void onFrame() override;
};

}  // namespace vorsilt
