/*
 * Compares the tag of whatever touches the trigger with playerTag and invokes the event on a
 * match. Entry fires it whatever continuousInteraction says; the stay callback adds further
 * firings only while that flag is set.
 */
#include "run/player_interaction.h"

#include "platform/physics.h"
#include "platform/reflect.h"

namespace vorsilt {

void PlayerInteraction::reflect(engine::Reflect<PlayerInteraction>& r) {
    r.field("playerTag", &PlayerInteraction::playerTag)
        .field("playerInteractionEvent", &PlayerInteraction::playerInteractionEvent)
        .field("continuousInteraction", &PlayerInteraction::continuousInteraction);
}

void PlayerInteraction::onTrigger3DEnter(engine::Collider& other) {
    if (other.object().compareTag(playerTag)) playerInteractionEvent.invoke();
}

void PlayerInteraction::onTrigger3DStay(engine::Collider& other) {
    if (continuousInteraction && other.object().compareTag(playerTag)) playerInteractionEvent.invoke();
}

VORSILT_REGISTER(PlayerInteraction);

}  // namespace vorsilt
