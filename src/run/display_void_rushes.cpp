/*
 * Writes the finished-rush count into the text every frame and, where there is an animator, sets
 * its triggers.
 */
#include "run/display_void_rushes.h"

#include <string>

#include "platform/animation.h"
#include "platform/reflect.h"
#include "platform/render_model.h"
#include "run/combo_manager.h"
#include "run/stats.h"

namespace vorsilt {

void DisplayVoidRushes::onStart() { inGame = getComponent<engine::Animator>() != nullptr; }

void DisplayVoidRushes::onFrame() {
    if (auto* t = getComponent<engine::Text>()) t->setText(std::to_string(Stats::voidRushesComplete));
    auto* anim = getComponent<engine::Animator>();
    if (!anim) return;
    // Set again on each frame that comboBegan holds.
    if (ComboManager::comboBegan) anim->setTrigger("Rush");
    // Remembering the count makes this fire once per change; a drop in the count fires it too.
    if (inGame && Stats::voidRushesComplete != tempValueRushes) {
        tempValueRushes = Stats::voidRushesComplete;
        anim->setTrigger("finishedRush");
    }
}

VORSILT_REGISTER(DisplayVoidRushes);

}  // namespace vorsilt
