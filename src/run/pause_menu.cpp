#include "run/pause_menu.h"

#include "platform/input.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "run/show_object.h"
#include "run/time_manager.h"

namespace vorsilt {

void PauseMenu::resetStatics() { GameIsPaused = false; }

void PauseMenu::onStart() {
    // A run left through the menu's "Main menu" must not start the next one "paused":
    // its first escape would only close a menu that is not there.
    GameIsPaused = false;
}

void PauseMenu::onFrame() {
    // The Android back key arrives as escape.
    if (!input().getKeyDown("escape")) return;
    if (GameIsPaused) Resume();
    else Pause();
}

void PauseMenu::Pause() {
    showObject(pauseMenuUI, true);
    TimeManager::request(TimeManager::Ask::PauseMenu);
    GameIsPaused = true;
}

void PauseMenu::Resume() {
    showObject(pauseMenuUI, false);
    TimeManager::release(TimeManager::Ask::PauseMenu);
    GameIsPaused = false;
}

void PauseMenu::reflect(engine::Reflect<PauseMenu>& r) {
    r.field("pauseMenuUI", &PauseMenu::pauseMenuUI).method("Pause", &PauseMenu::Pause).method("Resume", &PauseMenu::Resume);
}

VORSILT_REGISTER(PauseMenu);
VORSILT_SHARED_RESET(&PauseMenu::resetStatics);

}  // namespace vorsilt
