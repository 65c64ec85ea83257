#include "platform/services/services.h"

namespace engine {

std::unique_ptr<Services> makeDefaultServices() { return std::make_unique<Services>(); }

}  // namespace engine
