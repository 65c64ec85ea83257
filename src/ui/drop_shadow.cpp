#include "ui/drop_shadow.h"

#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "progression/background_manager.h"
#include "ui/own_component.h"

namespace vorsilt {

void DropShadow::onCreate() {
    parent = object().parent();
    auto& source = ownComponent<engine::SpriteRenderer>(*this);
    spriteRenderer = source;
    engine::Object& shadow = world().createObject("Shadow");
    auto& r = shadow.addComponent<engine::SpriteRenderer>();
    r.sprite = source.sprite;
    r.size = source.size;
    r.flipX = source.flipX;
    r.flipY = source.flipY;
    r.material = ShadowMaterial;
    r.sortingLayer = source.sortingLayer;
    r.sortingOrder = source.sortingOrder - 1;
    r.color = engine::Color::clear();  // coloured after the first frame's updates
    if (parent) shadow.setLocalScale(parent->localScale());
    shadowGameobject = shadow;
}

// The shadow is an object of its own: it follows this one in and out of view and goes
// with it, instead of lingering where the decoration was.
void DropShadow::onEnable() {
    if (shadowGameobject) shadowGameobject->setActive(true);
}

void DropShadow::onDisable() {
    if (shadowGameobject) shadowGameobject->setActive(false);
}

void DropShadow::onDestroy() {
    if (shadowGameobject) world().destroy(*shadowGameobject);
}

void DropShadow::onLateFrame() {
    if (!parent) return;
    engine::Object& shadow = shadowGameobject.deref();
    engine::Color c = BackgroundManager::GetInvertColor();
    c.a = alpha;
    ownComponent<engine::SpriteRenderer>(shadow).color = c;
    shadow.setLocalPosition(parent->localPosition() + engine::Vec3(ShadowOffset));
    shadow.setLocalRotation(object().localRotation());
}

void DropShadow::reflect(engine::Reflect<DropShadow>& r) { r.field("ShadowMaterial", &DropShadow::ShadowMaterial); }

VORSILT_REGISTER(DropShadow);

}  // namespace vorsilt
