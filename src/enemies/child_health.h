#pragma once
// A marker that enemy templates may carry on the parts of a group; it does nothing.
#include "platform/object.h"

namespace vorsilt {

class ChildHealth : public engine::Component {};

}  // namespace vorsilt
