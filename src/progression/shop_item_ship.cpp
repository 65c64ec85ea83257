/*
 * Repaints a ship panel from the record every frame: the object's name is looked up as the chosen
 * ship skin and as an owned item.
 */
#include "progression/shop_item_ship.h"

#include "platform/reflect.h"
#include "platform/widgets/image.h"
#include "progression/workshop_list.h"
#include "run/keys.h"

namespace vorsilt {

void ShopItemShip::onCreate() {
    image = getComponent<engine::Image>();
    // Must precede painting: once the lock is drawn, the image no longer holds this picture.
    if (image) Icon = image->sprite;
}

void ShopItemShip::onFrame() {
    workshop::paintItemPanel(image.deref(), store(), keys::shipskin, name(), Icon, Lock, disabledColor);
}

void ShopItemShip::reflect(engine::Reflect<ShopItemShip>& r) {
    r.field("Lock", &ShopItemShip::Lock)
        .field("disabledColor", &ShopItemShip::disabledColor)
        .field("cost", &ShopItemShip::cost).nonNegative();
}

VORSILT_REGISTER(ShopItemShip);

}  // namespace vorsilt
