#pragma once
// A soft shadow under a sprite, in the contrast colour of the background, so decorations
// read on light and dark themes alike.
#include <string>

#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class SpriteRenderer;
}

namespace vorsilt {

class DropShadow : public engine::Component {
public:
    engine::Vec2 ShadowOffset{0.04f, 0.04f};
    std::string ShadowMaterial;  // the shadow renderer's shader effect
    float alpha = 0.3f;
    engine::Handle<engine::SpriteRenderer> spriteRenderer;
    engine::Handle<engine::Object> shadowGameobject;
    engine::Handle<engine::Object> parent;

    void onCreate() override;
    void onEnable() override;
    void onLateFrame() override;
    void onDisable() override;
    void onDestroy() override;
    static void reflect(engine::Reflect<DropShadow>& r);
};

}  // namespace vorsilt
