#pragma once
// Scene changes between the menu and the run.
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class SceneController : public engine::Component {
public:
    // Time scale 1, then the run scene.
    static void LoadGame();
    // Time scale 1, "menuPanel" = "End", then the menu scene.
    static void LoadEnd();
};

}  // namespace vorsilt
