#pragma once
// Removes a projectile once it is far enough off screen.
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class Camera;
}

namespace vorsilt {

class OffScreenExpire : public engine::Component {
public:
    float extraXWidth = 0;   // pixels past the side limits
    float extraYHeight = 1;  // pixels past the top
    bool destroyBottom = true;
    bool destroyTop = true;
    bool destroySide = true;
    engine::Vec3 screenPos;  // last position in pixels

    // Whether a point at `screen` pixels lies past the limits this component watches. The
    // left and bottom limits are a whole screen beyond the edge; right and top just past it.
    bool outside(engine::Vec3 screen, float width, float height) const;

    static void reflect(engine::Reflect<OffScreenExpire>& r);
    void onStart() override;
    void onFrame() override;

private:
    engine::Handle<engine::Camera> camera_;
};

}  // namespace vorsilt
