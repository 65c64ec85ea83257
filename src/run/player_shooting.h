#pragma once
// The ship's gun and the run-wide weapon parameters that power-ups raise.
#include <vector>

#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"

namespace engine {
class World;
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

    // Percent chance that a destroyed enemy bursts into player bullets: 0 until an
    // "Exploding Enemies" is collected, then 5 more for each.
    static float SetExplodingBulletsChance(int baseChance);
    // Direction of bullet `i` of a volley of `n` fanned over [-halfAngle, +halfAngle], in
    // degrees from straight up (positive turns left, as rotations about z do).
    static float volleyAngle(int i, int n, float halfAngle);
    // Fires a fan of n copies of `bullet` from `at`: each scaled to `size`, turned to its
    // angle, tinted, and sent along its own up direction at `speed` (negative: down).
    static void fireFan(engine::World& world, const engine::Object& bullet, engine::Vec3 at, int n, float halfAngle,
                        float size, engine::Color color, float speed);

    // Settings.
    engine::Handle<engine::Object> bulletObject;  // template fired for each bullet
    int start_velocity = 20;
    std::vector<engine::Color> ColorList{engine::Color::white()};  // one per volley, cycling

    double timer = 0;       // seconds to the next volley
    int clrCount = 0;       // volleys fired
    int clrListIndex = 0;   // colour of the current volley

    static void reflect(engine::Reflect<PlayerShooting>& r);
    void onStart() override;
    void onFrame() override;
    // One volley of `numberOfBullets` from the gun's position.
    void fireVolley();
};

}  // namespace vorsilt
