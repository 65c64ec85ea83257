#pragma once
// Platform services as the game sees them. Each interface has a local implementation
// (desktop) and a scripted fake (tests); the world starts with the fakes.
#include <memory>

namespace engine {

class Services {
public:
    virtual ~Services() = default;
};

std::unique_ptr<Services> makeDefaultServices();

}  // namespace engine
