#pragma once
// Relative one-finger steering of the ship, after its fly-in.
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class Camera;
}

namespace vorsilt {

class ShipMovement : public engine::Component {
public:
    // The one default sensitivity: the ship's before the record has one, the one written
    // when it has none, and the settings slider's (which shows it x 10).
    static constexpr float kDefaultInputScaling = 2.0f;
    static inline float inputScaling = kDefaultInputScaling;
    static void resetStatics();

    // Settings.
    float speed = 30;               // top speed toward the target, units per second
    float startMovementSpeed = 1;   // fly-in speed factor
    // The whole ship stays in the play area: the view less the ship's half size on every
    // side and less the HUD's band at the top (world units).
    engine::Vec2 shipHalfSize{0, 0};
    float hudHeight = 0;

    // Drag state, world units.
    engine::Vec2 touchOrigin, touchCurrent, touchDistance;
    engine::Vec2 shipOrigin, shipCurrent, shipDistance;
    float cameraHeight = 0;  // half height of the view
    float cameraWidth = 0;   // half width of the view
    bool startMovementFinished = false;

    // Where the fly-in ends; control goes live once the ship is above kFlyInDone.
    static constexpr engine::Vec2 kFlyInTarget{0, -3};
    static constexpr float kFlyInDone = -3.1f;

    // Pulls `p` back onto the edge of the view rectangle [-w, w] x [-h, h] along the line
    // through the origin. Returns false (and leaves `p` alone) when it is inside or on it.
    static bool clampToView(engine::Vec2& p, float w, float h);

    // Where the ship's centre may be, x in [minX, maxX], y in [minY, maxY]; it holds the
    // origin, so a point outside is pulled back along the line through the origin.
    struct Area {
        float minX = 0, maxX = 0, minY = 0, maxY = 0;
    };
    static bool clampToArea(engine::Vec2& p, const Area& a);
    const Area& playArea() const { return area_; }
    // Puts a position moved some other way (the keyboard) back inside the play area.
    void keepInside(engine::Vec3& pos) const;

    static void reflect(engine::Reflect<ShipMovement>& r);
    void onStart() override;
    void onFrame() override;

private:
    void flyIn();
    engine::Vec2 fingerWorld(engine::Vec2 pixels) const;
    void anchor(engine::Vec2 fingerWorldPos);

    engine::Handle<engine::Camera> camera_;
    Area area_;
};

}  // namespace vorsilt
