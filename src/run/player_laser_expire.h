#pragma once
// Removes a player laser shot when its time is up.
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class playerLaserExpire : public engine::Component {
public:
    float Timer = 1;  // seconds of life left (scaled time)

    static void reflect(engine::Reflect<playerLaserExpire>& r);
    void onFrame() override;
};

}  // namespace vorsilt
