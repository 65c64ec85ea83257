#pragma once
// Marks a workshop panel's price lock in content; it has no behaviour of its own.
#include "platform/object.h"

namespace vorsilt {

class PriceLock : public engine::Component {};

}  // namespace vorsilt
