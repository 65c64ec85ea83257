#pragma once
// The ship's gun and the run-wide weapon parameters that power-ups raise.
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class PlayerShooting : public engine::Component {
public:
    static inline double rateOfFire = 0;
    static inline float size = 0;
    static inline int velocity = 0;
    static inline int numberOfBullets = 0;
    static inline float multipleBulletsAngle = 0;
    static inline float bulletDamage = 0;
    static inline float droneFireRateIncrease = 0;
    static inline int explodingEnemiesCollected = 0;
    static void resetStatics();
};

}  // namespace vorsilt
