#pragma once
// Always faces the ship.
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class PointTowardsPlayer : public engine::Component {
public:
    int rotation = 20;  // degrees added to the heading, for the sprite's own direction

    static void reflect(engine::Reflect<PointTowardsPlayer>& r);
    void onFrame() override;
};

}  // namespace vorsilt
