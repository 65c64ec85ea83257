/*
 * Looks up the text on its own object once, at start, and keeps the handle.
 */
#include "run/display_score_component.h"

#include "platform/reflect.h"
#include "platform/render_model.h"

namespace vorsilt {

void DisplayScoreComponent::onStart() { text = getComponent<engine::Text>(); }

VORSILT_REGISTER(DisplayScoreComponent);

}  // namespace vorsilt
