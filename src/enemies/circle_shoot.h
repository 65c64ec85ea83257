#pragma once
// Fires a ring of bullets at a fixed rate, each ring in the next colour of a list.
#include <vector>

#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class CircleShoot : public engine::Component {
public:
    // Settings.
    bool random = true;  // turns each ring by a random few degrees
    engine::Handle<engine::Object> bulletObject;
    float rateOfFire = 0;  // rings per second
    float velocity = 0;
    int numberOfBullets = 0;
    std::vector<engine::Color> ColorList;

    // Run-time state.
    double timer = 0;  // the first ring goes on the first frame
    int clrListIndex = 0;
    int clrCount = 0;  // rings fired so far

    static void reflect(engine::Reflect<CircleShoot>& r);
    void onStart() override;
    void onFrame() override;

    void FireBullet();
    // Degrees of bullet i (1..n) of a ring of n that starts at `start`: whole-number steps,
    // so a ring of 7 spans 357 degrees.
    static int ringAngle(int i, int n, int start) { return start + i * (360 / n); }
};

}  // namespace vorsilt
