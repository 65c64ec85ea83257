#pragma once
// The diamond-shop hint on the title: hidden while the shop is open, otherwise drawn in
// white on a black background and in black on any other.
#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class Camera;
}

namespace vorsilt {

class diamondMenu : public engine::Component {
public:
    engine::Handle<engine::Camera> came;
    engine::Handle<engine::Object> shop;

    void onFrame() override;
    static void reflect(engine::Reflect<diamondMenu>& r);
};

}  // namespace vorsilt
