#include "ui/diamond_menu.h"

#include "platform/camera.h"
#include "platform/reflect.h"
#include "platform/render_model.h"

namespace vorsilt {

// The hint hides by switching its renderers off rather than its object, so it keeps
// running and comes back when the shop closes.
void diamondMenu::onFrame() {
    auto* text = getComponent<engine::Text>();
    auto* mesh = getComponent<engine::MeshRenderer>();
    bool show = !shop->activeInHierarchy();
    if (text) text->setEnabled(show);
    if (mesh) mesh->setEnabled(show);
    if (!show) return;
    engine::Color c = came->backgroundColor == engine::Color::black() ? engine::Color::white() : engine::Color::black();
    if (text) text->color = c;
    if (mesh) mesh->materialColor = c;
}

void diamondMenu::reflect(engine::Reflect<diamondMenu>& r) {
    r.field("came", &diamondMenu::came).field("shop", &diamondMenu::shop);
}

VORSILT_REGISTER(diamondMenu);

}  // namespace vorsilt
