#include "ui/intro.h"

#include "platform/handle.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "platform/services/services.h"

namespace vorsilt {

void Intro::onCreate() {
    // The service answers from a later frame; by then this scene may already be gone.
    engine::Handle<Intro> self(this);
    world().services().video().play(videoClip, [self] {
        if (Intro* intro = self.get()) intro->world().loadScene(intro->SceneName);
    });
}

void Intro::reflect(engine::Reflect<Intro>& r) {
    r.field("videoClip", &Intro::videoClip).field("SceneName", &Intro::SceneName);
}

VORSILT_REGISTER(Intro);

}  // namespace vorsilt
