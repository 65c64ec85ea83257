#pragma once
// The orthographic camera. It looks at its object's position (shake moves the object),
// shows `orthographicSize` world units above and below the centre, and as much across as
// the screen's aspect allows: at 540 x 960 and size 8, 9 x 16 units, 60 pixels a unit.
// Screen points are in pixels with the origin at the lower left.
#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"

namespace engine {

class Camera : public Component {
public:
    float orthographicSize = 8;  // half the visible height, in world units
    Color backgroundColor{0, 0, 0, 1};
    int depth = 0;               // several cameras: the lowest draws first (only main() draws now)

    float aspect() const;        // screen width / height
    int pixelWidth() const;
    int pixelHeight() const;
    float pixelsPerUnit() const; // screen height / (2 * orthographicSize)
    Vec3 worldToScreenPoint(Vec3 world) const;   // z kept
    Vec3 screenToWorldPoint(Vec3 screen) const;  // z kept
    Vec2 worldToViewportPoint(Vec3 world) const; // 0..1 across the view
    // The world rectangle in view.
    Rect viewRect() const;

    // The first active camera on an object tagged "MainCamera" in the current world, else
    // the first active camera; nullptr when there is none.
    static Camera* main();
    static Camera* main(World& world);

    static void reflect(Reflect<Camera>& r);
};

}  // namespace engine
