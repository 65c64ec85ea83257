#pragma once
// Marks the upgrade panel's picture pairing a power-up with its enemy; no behaviour.
#include "platform/object.h"

namespace vorsilt {

class showPowerUpToEnemyName : public engine::Component {};

}  // namespace vorsilt
