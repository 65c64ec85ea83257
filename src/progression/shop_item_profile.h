#pragma once
// One theme panel of the workshop: tinted white when it is the selected theme, dimmed
// otherwise; shows its picture once owned and the lock until then.
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/render_model.h"

namespace engine {
template <class T> class Reflect;
class Image;
}

namespace vorsilt {

class ShopItemProfile : public engine::Component {
public:
    engine::SpriteRef Lock;   // shown while the theme is not owned
    engine::SpriteRef Icon;   // the panel's picture, as the image showed it when created
    engine::Handle<engine::Image> image;
    engine::Color disabledColor{0.6f, 0.6f, 0.6f, 0.35f};
    int cost = 0;  // price in diamonds (the workshop's button label reads it)

    void onCreate() override;
    void onFrame() override;
    static void reflect(engine::Reflect<ShopItemProfile>& r);
};

}  // namespace vorsilt
