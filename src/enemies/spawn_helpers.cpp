/*
 * Turns a spawner's template handle into a placed copy, or null when the handle is empty. The
 * caller owns the reported flag and must keep it between calls, or each failed attempt would log
 * again.
 */
#include "enemies/spawn_helpers.h"

#include "platform/log.h"
#include "platform/scene.h"

namespace vorsilt {

engine::Object* spawnCopy(engine::Component& spawner, const engine::Handle<engine::Object>& templ, engine::Vec3 at,
                          bool& reported) {
    engine::Object* source = templ.get();
    if (!source) {
        if (!reported) {
            reported = true;
            engine::logLine(spawner.type().name + " on '" + spawner.object().path() +
                            "': no enemy template set; nothing spawns");
        }
        return nullptr;
    }
    return &spawner.world().instantiate(*source, at, engine::Quat::identity());
}

}  // namespace vorsilt
