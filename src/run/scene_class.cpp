/*
 * A button press goes from its reflected name through a private member wrapper to the matching
 * static load, which asks the current world to change scene; when no world is running, the request
 * does nothing.
 */
#include "run/scene_class.h"

#include "platform/reflect.h"
#include "platform/scene.h"
#include "run/tags.h"

namespace vorsilt {
namespace {
void loadNow(const char* scene) {
    if (engine::World* w = engine::World::current()) w->loadScene(scene);
}
}  // namespace

void SceneClass::LoadGame() { loadNow(names::sc_Game); }
void SceneClass::LoadEnd() { loadNow(names::sc_End); }
void SceneClass::LoadMenu() { loadNow(names::sc_Menu); }

void SceneClass::reflect(engine::Reflect<SceneClass>& r) {
    r.method("LoadGame", &SceneClass::loadGameButton)
        .method("LoadEnd", &SceneClass::loadEndButton)
        .method("LoadMenu", &SceneClass::loadMenuButton);
}

VORSILT_REGISTER(SceneClass);

}  // namespace vorsilt
