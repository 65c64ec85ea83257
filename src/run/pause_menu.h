#pragma once
// The escape-key pause menu: while open it holds a pause request on the time manager.
#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class PauseMenu : public engine::Component {
public:
    static inline bool GameIsPaused = false;
    static void resetStatics();

    engine::Handle<engine::Object> pauseMenuUI;

    void Pause();
    void Resume();

    void onStart() override;
    void onFrame() override;
    static void reflect(engine::Reflect<PauseMenu>& r);
};

}  // namespace vorsilt
