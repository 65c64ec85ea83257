#pragma once
// Marks a theme list; it has no behaviour of its own.
#include "platform/object.h"

namespace vorsilt {

class ProfileScrollSnap : public engine::Component {};

}  // namespace vorsilt
