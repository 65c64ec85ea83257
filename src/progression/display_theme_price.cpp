/*
 * Copies the shared PurchaseTheme::incPrice into this object's label every frame, so a changed
 * price shows without any notice; the label is looked up once, at creation.
 */
#include "progression/display_theme_price.h"

#include "platform/reflect.h"
#include "platform/render_model.h"
#include "progression/purchase_theme.h"
#include "progression/workshop_list.h"

namespace vorsilt {

void DisplayThemePrice::onCreate() { tmpScore = getComponent<engine::Text>(); }

void DisplayThemePrice::onFrame() { workshop::writeNumber(tmpScore.deref(), PurchaseTheme::incPrice); }

void DisplayThemePrice::reflect(engine::Reflect<DisplayThemePrice>&) {}

VORSILT_REGISTER(DisplayThemePrice);

}  // namespace vorsilt
