#include "run/scene_controller.h"

#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "run/keys.h"
#include "run/tags.h"

namespace vorsilt {
namespace {
engine::World* running() {
    engine::World* w = engine::World::current();
    if (!w) engine::logLine("No world is running; the scene change is dropped");
    return w;
}

// The background load: the new scene replaces this one when it is ready.
// The time scale is back at 1 once the scene changes (time manager): until then the
// old scene stays as it was (a frozen run stays frozen).
void loadMenuWithPanel(const char* panel) {
    if (engine::World* w = running()) {
        w->store().setString(keys::menuPanel, panel);
        w->loadSceneAsync(names::sc_Menu);
    }
}
}  // namespace

void SceneController::LoadGame() {
    if (engine::World* w = running()) w->loadSceneAsync(names::sc_Game);
}

void SceneController::LoadEnd() {
    engine::World* w = running();
    if (!w) return;
    w->store().setString(keys::menuPanel, panels::End);
    w->loadScene(names::sc_Menu);
}

void SceneController::LoadShop() { loadMenuWithPanel(panels::Shop); }
void SceneController::LoadUpgrades() { loadMenuWithPanel(panels::Upgrades); }
void SceneController::LoadMenu() { world().loadSceneAsync(names::sc_Menu); }

void SceneController::reflect(engine::Reflect<SceneController>& r) {
    r.method("LoadGame", &SceneController::loadGameButton)
        .method("LoadEnd", &SceneController::loadEndButton)
        .method("LoadShop", &SceneController::LoadShop)
        .method("LoadUpgrades", &SceneController::LoadUpgrades)
        .method("LoadMenu", &SceneController::LoadMenu);
}

VORSILT_REGISTER(SceneController);

}  // namespace vorsilt
