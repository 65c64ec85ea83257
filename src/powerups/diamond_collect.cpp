/*
 * Runs a diamond from creation to its removal. Each frame counts down its life and, in the last
 * four seconds, adds another blink sequence to those already running. A catch by the player
 * removes the colliders and mesh, which also ends the blink loops, and pays at once. Both ways out
 * destroy the object that diamondRoot() picks.
 */
#include "powerups/diamond_collect.h"

#include <vector>

#include "platform/audio_source.h"
#include "platform/physics.h"
#include "platform/reflect.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "progression/background_manager.h"
#include "run/keys.h"
#include "run/stats.h"
#include "run/tags.h"

namespace vorsilt {

namespace {
constexpr engine::Color kMagenta{1, 0, 1, 1};
}

void DiamondCollect::reflect(engine::Reflect<DiamondCollect>& r) {
    r.field("lifeTimer", &DiamondCollect::lifeTimer)
        .field("blinkDelay", &DiamondCollect::blinkDelay)
        .field("scoreText", &DiamondCollect::scoreText)
        .field("collect", &DiamondCollect::collect);
}

engine::Object& DiamondCollect::diamondRoot() const {
    engine::Object* parent = object().parent();
    return parent ? *parent : object();
}

void DiamondCollect::onCreate() {
    if (auto* mesh = getComponent<engine::MeshRenderer>()) mesh->materialColor = BackgroundManager::GetInvertColor();
    blinks_.reserve();
}

void DiamondCollect::onFrame() {
    lifeTimer -= time().deltaTime;
    // Looked up once a frame: nothing the blinks do adds or removes the mesh (only a catch
    // does, in a contact), and a dying diamond runs dozens of blink steps a frame.
    engine::MeshRenderer* const mesh = getComponent<engine::MeshRenderer>();
    // Tested only before phase 0, so a round already begun still runs its remaining phases after
    // life drops below zero.
    auto keepGoing = [this, mesh] { return lifeTimer >= 0 && mesh != nullptr; };
    auto phase = [this, mesh](int p) -> double {
        if (p == 0) {
            if (mesh) {
                mesh->materialColor = BackgroundManager::GetInvertColor();
                mesh->setEnabled(true);
            }
            return blinkDelay;
        }
        if (mesh) {
            if (p == 1) mesh->materialColor = kMagenta;
            else mesh->setEnabled(false);
        }
        // The wait shrinks with the life left: at a blinkDelay of 0.02, 3 s left gives 0.06 s and
        // 0.5 s left gives 0.01 s.
        return static_cast<double>(blinkDelay) * lifeTimer;
    };
    // May run several times in one frame, once per ending sequence. A sound still playing holds
    // the object back.
    auto finished = [this] {
        const auto* audio = getComponent<engine::AudioSource>();
        if (!audio || !audio->isPlaying()) world().destroy(diamondRoot());
    };
    const double now = time().time;
    // Once life is below zero, the new sequence fails its first test and calls finished at once,
    // which is how an uncaught diamond expires.
    if (lifeTimer < 4) blinks_.start(now, 3, keepGoing, phase, finished);
    blinks_.stepDue(now, 3, keepGoing, phase, finished);
    if (mesh) mesh->materialColor = BackgroundManager::GetInvertColor();
}

void DiamondCollect::onTriggerEnter(engine::Collider& other) {
    // The flag keeps a further contact from paying twice.
    if (collected_ || !other.object().compareTag(tags::Player)) return;
    collected_ = true;
    std::vector<engine::Collider*> colliders;
    object().getComponents(colliders);
    for (engine::Collider* c : colliders) world().destroy(*c);
    if (auto* mesh = getComponent<engine::MeshRenderer>()) world().destroy(*mesh);

    if (engine::Object* flying = scoreText.get())
        world().instantiate(*flying, object().position(), engine::Quat::identity());

    float length = 0;
    if (auto* audio = getComponent<engine::AudioSource>()) {
        audio->PlayOneShot(collect);
        audio->pitch += random().range(-0.07f, 0.07f);
        if (auto* sounds = world().system<engine::AudioSystem>())
            if (auto clip = sounds->clip(collect)) length = clip->length();
    }
    // A 0.5 s clip gives 1.5 s; with no clip found, length stays 0 and the wait is 1 s.
    world().destroy(diamondRoot(), length + 1.0);

    Stats::addScore(1);
    engine::Store& record = store();
    record.addInt(keys::currency, 1);
}

VORSILT_REGISTER(DiamondCollect);

}  // namespace vorsilt
