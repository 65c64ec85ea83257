#pragma once
// A marker with no behaviour of its own; content may carry it.
#include "platform/object.h"

namespace vorsilt {

class musicOn : public engine::Component {};

}  // namespace vorsilt
