#pragma once
// The escape-key pause menu. It sets the engine's time scale directly, so where the time
// manager runs, the shared value takes over again at its next frame.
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

    void onFrame() override;
    static void reflect(engine::Reflect<PauseMenu>& r);
};

}  // namespace vorsilt
