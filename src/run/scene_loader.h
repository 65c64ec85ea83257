#pragma once
// A delayed scene change behind a fade to an overlay.
#include <string>

#include "platform/handle.h"
#include "platform/object.h"
#include "platform/routine.h"

namespace engine {
template <class T> class Reflect;
class CanvasGroup;
}

namespace vorsilt {

class SceneLoader : public engine::Component {
public:
    float sceneLoadDelay = 3;     // seconds (scaled) from the call to the change
    float sceneFadeDuration = 1;  // seconds the overlay takes to cover the screen
    engine::Handle<engine::CanvasGroup> sceneFadeOverlay;

    void LoadScene(const std::string& name);
    void RestartScene();

    void onStart() override;
    static void reflect(engine::Reflect<SceneLoader>& r);

private:
    engine::Routine fadeAndLoad(std::string name);
    void setOverlay(float alpha);
};

}  // namespace vorsilt
