/*
 * Losing focus sets the flag before the zero-time frame, so that frame already sees it, and
 * flushes only afterwards, so what the frame stored is included.
 */
#include "platform/focus.h"

#include "platform/audio.h"
#include "platform/log.h"
#include "platform/scene.h"

namespace engine {

void focusLost(World& world, Mixer& mixer, const std::function<void()>& present) {
    world.app().focused = false;
    world.frame(0);
    if (present) present();
    commitRecord(world);
    mixer.pause(true);
}

void focusRegained(World& world, Mixer& mixer) {
    world.app().focused = true;
    mixer.pause(false);
}

void commitRecord(World& world) {
    if (!world.store().flush()) logLine("record: " + world.store().lastError());
}

}  // namespace engine
