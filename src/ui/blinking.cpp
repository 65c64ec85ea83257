#include "ui/blinking.h"

#include "platform/random.h"
#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/time.h"
#include "ui/own_component.h"
#include "ui/comfort_settings.h"

namespace vorsilt {

void Blinking::onFrame() {
    auto& sprite = ownComponent<engine::SpriteRenderer>(*this);
    if (!hold) {
        hold = true;
        const int r = random().range(1, blinkOccurance);
        // Reduce flashing: the draw still happens (a run is the same either way), the
        // sprite stays shown and upright.
        if (ComfortSettings::reduceFlashing) {
            sprite.setEnabled(true);
            sprite.flipY = false;
        } else if (r == 1) {
            sprite.setEnabled(false);
            sprite.flipY = false;
        } else {
            sprite.setEnabled(true);
            sprite.flipY = r < flipOccurance;
        }
        Release next{time().time + blinkLength, time().frameCount};
        if (count_ < kMaxPending) {
            pending_[static_cast<std::size_t>((head_ + count_) % kMaxPending)] = next;
            ++count_;
        } else {
            // Full (a very long blinkLength): the newest release moves later, the order holds.
            pending_[static_cast<std::size_t>((head_ + count_ - 1) % kMaxPending)] = next;
        }
    }
    if (sprite.flipY) hold = false;
}

// Where a waiting routine would resume: after this frame's updates.
void Blinking::onLateFrame() {
    const engine::Time& t = time();
    while (count_ > 0) {
        const Release& r = pending_[static_cast<std::size_t>(head_)];
        if (r.frame >= t.frameCount || t.time < r.due) break;
        hold = false;
        head_ = (head_ + 1) % kMaxPending;
        --count_;
    }
}

// Switched off, the pending releases are dropped as a routine would be; letting go of the
// hold too keeps the sprite glitching when it is shown again instead of frozen.
void Blinking::onDisable() {
    count_ = 0;
    head_ = 0;
    hold = false;
}

void Blinking::reflect(engine::Reflect<Blinking>& r) {
    r.field("blinkOccurance", &Blinking::blinkOccurance)
        .field("flipOccurance", &Blinking::flipOccurance)
        .field("blinkLength", &Blinking::blinkLength);
}

VORSILT_REGISTER(Blinking);

}  // namespace vorsilt
