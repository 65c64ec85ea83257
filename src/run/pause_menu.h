#pragma once
// The escape-key pause menu.
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class PauseMenu : public engine::Component {
public:
    static inline bool GameIsPaused = false;
    static void resetStatics();
};

}  // namespace vorsilt
