/*
 * Remembers the panel's own picture at creation, then repaints tint and sprite from the record
 * every frame, matching the object's name against the chosen theme.
 */
#include "progression/shop_item_profile.h"

#include "platform/reflect.h"
#include "platform/widgets/image.h"
#include "progression/workshop_list.h"
#include "run/keys.h"

namespace vorsilt {

void ShopItemProfile::onCreate() {
    image = getComponent<engine::Image>();
    // Taken before the first onFrame, which may replace the image's sprite with the lock.
    if (image) Icon = image->sprite;
}

void ShopItemProfile::onFrame() {
    workshop::paintItemPanel(image.deref(), store(), keys::theme, name(), Icon, Lock, disabledColor);
}

void ShopItemProfile::reflect(engine::Reflect<ShopItemProfile>& r) {
    r.field("Lock", &ShopItemProfile::Lock)
        .field("disabledColor", &ShopItemProfile::disabledColor)
        .field("cost", &ShopItemProfile::cost).nonNegative();
}

VORSILT_REGISTER(ShopItemProfile);

}  // namespace vorsilt
