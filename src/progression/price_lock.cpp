/*
 * Registers PriceLock as a component, with no code of its own.
 */
#include "progression/price_lock.h"

#include "platform/reflect.h"

namespace vorsilt {

VORSILT_REGISTER(PriceLock);

}  // namespace vorsilt
