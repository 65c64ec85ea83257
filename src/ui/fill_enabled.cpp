/*
 * Sets the "enabled" trigger on the object's own animator whenever this component is enabled.
 */
#include "ui/fill_enabled.h"

#include "platform/animation.h"
#include "platform/reflect.h"
#include "ui/own_component.h"

namespace vorsilt {

void FillEnabled::onEnable() { ownComponent<engine::Animator>(*this).setTrigger("enabled"); }

VORSILT_REGISTER(FillEnabled);

}  // namespace vorsilt
