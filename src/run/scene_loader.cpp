/*
 * Starts with the overlay clear, then hides a scene change behind it. Both public calls run one
 * routine, which waits, raises the overlay's alpha and loads. With the default settings that is 2
 * seconds of waiting and 1 of fading.
 */
#include "run/scene_loader.h"

#include "platform/reflect.h"
#include "platform/scene.h"
#include "platform/widgets/canvas_group.h"

namespace vorsilt {

void SceneLoader::onStart() { setOverlay(0); }

void SceneLoader::setOverlay(float alpha) {
    if (engine::CanvasGroup* g = sceneFadeOverlay.get()) g->alpha = alpha;
}

void SceneLoader::LoadScene(const std::string& name) { startRoutine(fadeAndLoad(name)); }

void SceneLoader::RestartScene() { LoadScene(world().scene().name()); }

// Takes the name by value: the routine outlives the call that started it, so a reference could
// dangle across the waits.
engine::Routine SceneLoader::fadeAndLoad(std::string name) {
    co_await engine::wait(sceneLoadDelay - sceneFadeDuration);
    // The fade runs for one second whatever its duration; a zero duration shows the
    // overlay at once rather than dividing by nothing.
    float fadeTimer = 0;
    while (fadeTimer < 1) {
        setOverlay(sceneFadeDuration > 0 ? engine::lerp(0.0f, 1.0f, fadeTimer / sceneFadeDuration) : 1.0f);
        fadeTimer += time().deltaTime;
        co_await engine::nextFrame();
    }
    // The loop's last alpha was computed before the timer passed 1, so full cover is set here.
    setOverlay(1);
    world().loadScene(name);
}

void SceneLoader::reflect(engine::Reflect<SceneLoader>& r) {
    r.field("sceneLoadDelay", &SceneLoader::sceneLoadDelay)
        .field("sceneFadeDuration", &SceneLoader::sceneFadeDuration)
        .field("sceneFadeOverlay", &SceneLoader::sceneFadeOverlay)
        .method("LoadScene", &SceneLoader::LoadScene)
        .method("RestartScene", &SceneLoader::RestartScene);
}

VORSILT_REGISTER(SceneLoader);

}  // namespace vorsilt
