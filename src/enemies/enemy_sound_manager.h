#pragma once
// A marker that enemy templates may carry; it does nothing.
#include "platform/object.h"

namespace vorsilt {

class EnemySoundManager : public engine::Component {};

}  // namespace vorsilt
