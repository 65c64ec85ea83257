#pragma once
// Plain scene changes for buttons: the scene is replaced at the end of this frame.
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class SceneClass : public engine::Component {
public:
    static void LoadGame();
    static void LoadEnd();
    static void LoadMenu();

    static void reflect(engine::Reflect<SceneClass>& r);

private:
    void loadGameButton() { LoadGame(); }
    void loadEndButton() { LoadEnd(); }
    void loadMenuButton() { LoadMenu(); }
};

}  // namespace vorsilt
