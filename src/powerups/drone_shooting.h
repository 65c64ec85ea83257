#pragma once
// A drone's gun: fans of bullets fired downwards on its own timer, faster with every
// "Drones Faster Fire".
#include <vector>

#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class DroneShooting : public engine::Component {
public:
    engine::Handle<engine::Object> bulletObject;
    double rateOfFire = 1.0;        // volleys per second before the bonus
    int numberOfBullets = 5;
    float multipleBulletsAngle = 4;  // half-width of the fan, degrees
    float size = 0.09f;
    int velocity = -10;              // along the bullet's down direction: negative flies up
    std::vector<engine::Color> ColorList{engine::Color::white()};

    double timer = 0;
    int clrListIndex = 0;
    int clrCount = 0;

    void onStart() override;
    void onFrame() override;
    void fireVolley();
    static void reflect(engine::Reflect<DroneShooting>& r);
};

}  // namespace vorsilt
