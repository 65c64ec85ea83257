#pragma once
// A marker some menu objects carry; it has no behaviour.
#include "platform/object.h"

namespace vorsilt {

class animator : public engine::Component {};

}  // namespace vorsilt
