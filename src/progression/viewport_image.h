#pragma once
// Marks a list's viewport picture; it has no behaviour of its own.
#include "platform/object.h"

namespace vorsilt {

class viewportImage : public engine::Component {};

}  // namespace vorsilt
