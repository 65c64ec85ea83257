#include "ui/invert.h"

#include "platform/random.h"
#include "platform/reflect.h"
#include "ui/comfort_settings.h"
#include "ui/own_component.h"

namespace vorsilt {

void Invert::onFrame() {
    auto& sprite = ownComponent<engine::SpriteRenderer>(*this);
    // Reduce flashing keeps the plain sprite; the draw happens either way.
    const bool swap = random().range(1, invertOccurance) == 1 && !ComfortSettings::reduceFlashing;
    const engine::SpriteRef& want = swap ? invertedSprite : oldSprite;
    if (sprite.sprite.name != want.name) sprite.sprite.name = want.name;  // keeps its capacity
}

void Invert::reflect(engine::Reflect<Invert>& r) {
    r.field("invertedSprite", &Invert::invertedSprite)
        .field("oldSprite", &Invert::oldSprite)
        .field("invertOccurance", &Invert::invertOccurance);
}

VORSILT_REGISTER(Invert);

}  // namespace vorsilt
