#pragma once
// Marks a player bullet. Enemies react to the "PlayerBullets" tag, not to this.
#include "platform/object.h"

namespace vorsilt {

class PlayerBullets : public engine::Component {};

}  // namespace vorsilt
