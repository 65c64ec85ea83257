/*
 * Runs a pickup from its creation to one of two ends. Each frame takes time off lifeTimer and, in
 * the last 3.5 seconds, signals the coming end by a flicker or a slow pulse, after which the
 * object is destroyed. Contact with the player instead passes the power-up to the PowerUpManager,
 * adds to the score and removes the object. The blinking needs the sprite renderer and does not go
 * on without it.
 */
#include "powerups/power_up_collect.h"

#include <cmath>

#include "platform/audio_source.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "powerups/power_up_manager.h"
#include "progression/background_manager.h"
#include "run/stats.h"
#include "run/tags.h"
#include "ui/comfort_settings.h"

namespace vorsilt {

void PowerUpCollect::reflect(engine::Reflect<PowerUpCollect>& r) {
    r.field("lifeTimer", &PowerUpCollect::lifeTimer)
        .field("blinkDelay", &PowerUpCollect::blinkDelay)
        .field("powerUpName", &PowerUpCollect::powerUpName)
        .field("powerUpColor", &PowerUpCollect::powerUpColor)
        .field("gameManager", &PowerUpCollect::gameManager)
        .field("invert", &PowerUpCollect::invert)
        .field("Source", &PowerUpCollect::Source);
}

void PowerUpCollect::onCreate() {
    // Kept now because onFrame swaps the renderer's sprite between this one and invert.
    if (auto* sprite = getComponent<engine::SpriteRenderer>()) original = sprite->sprite;
    if (!Source) Source = getComponent<engine::AudioSource>();
    blinks_.reserve();
}

void PowerUpCollect::blink(double now) {
    if (ComfortSettings::reduceFlashing) {
        pulse();
        return;
    }
    auto keepGoing = [this] { return lifeTimer >= 0 && getComponent<engine::SpriteRenderer>() != nullptr; };
    auto phase = [this](int p) -> double {
        auto* sprite = getComponent<engine::SpriteRenderer>();
        if (p == 0) {
            if (sprite) sprite->color = engine::Color::white();
            return blinkDelay;
        }
        if (sprite) sprite->color = engine::lerp(sprite->color, engine::Color::clear(), time().deltaTime);
        // The value shrinks with the life left, which quickens the flicker: 0.02 * 3.5 is 0.07,
        // and with one second left it is 0.02.
        return static_cast<double>(blinkDelay) * lifeTimer;
    };
    auto finished = [this] { world().destroy(object()); };
    // A further sequence is started on every frame below 3.5 seconds, so several can overlap.
    if (lifeTimer < kBlinkFrom) blinks_.start(now, 2, keepGoing, phase, finished);
    blinks_.stepDue(now, 2, keepGoing, phase, finished);
}

// Reduce flashing: instead of the thickening flicker, the last seconds are a slow pulse
// of the sprite's opacity (once a second, never fully gone); the end comes as before.
void PowerUpCollect::pulse() {
    // The setting can change in mid-blink, so sequences left over from the flicker are dropped
    // here.
    blinks_.clear();
    if (lifeTimer >= kBlinkFrom) return;
    auto* sprite = getComponent<engine::SpriteRenderer>();
    if (lifeTimer < 0 || !sprite) {
        world().destroy(object());
        return;
    }
    const float phase = (kBlinkFrom - lifeTimer) * kPulseHz * 2 * engine::kPi;
    // Opacity runs from 1 at 3.5 seconds left (cosine 1) down to 0.4 half a second later (cosine
    // -1) and back.
    sprite->color = {1, 1, 1, 0.7f + 0.3f * engine::det::cos(phase)};
}

void PowerUpCollect::onFrame() {
    lifeTimer -= time().deltaTime;
    blink(time().time);
    if (auto* sprite = getComponent<engine::SpriteRenderer>())
        sprite->sprite = BackgroundManager::GetInvertColor() == engine::Color::black() ? original : invert;
}

void PowerUpCollect::Effect(const std::string& name, engine::Color color, engine::Object& ship) {
    if (!gameManager) gameManager = world().find(names::GameManager);
    PowerUpManager* manager = gameManager ? gameManager->getComponent<PowerUpManager>() : nullptr;
    if (!manager) {
        engine::logLine("PowerUpCollect on '" + object().path() + "': no power-up manager; '" + name +
                        "' had no effect");
        return;
    }
    manager->PowerUpCollected(name, color, ship, true);
}

void PowerUpCollect::onTriggerEnter(engine::Collider& other) {
    if (collected_ || !other.object().compareTag(tags::Player)) return;
    // Set before any effect, so a second contact returns at the check above even if the collider
    // is still there.
    collected_ = true;
    // Untouchable and unseen at once, so it cannot be taken twice.
    if (auto* c = getComponent<engine::CircleCollider>()) world().destroy(*c);
    if (auto* s = getComponent<engine::SpriteRenderer>()) world().destroy(*s);
    Effect(powerUpName, powerUpColor, other.object());
    // Score and count go up even when Effect found no manager.
    Stats::addScore(1);
    Stats::powerUpsCollected += 1;

    engine::AudioSource* source = Source.get();
    if (!source) {
        world().destroy(object());
        return;
    }
    if (!source->isPlaying()) source->Play();
    float length = 0;
    if (auto* audio = world().system<engine::AudioSystem>())
        if (auto clip = audio->clip(source->clip)) length = clip->length();
    // The delay is the clip's length, because destroying the object at once would take its own
    // audio source with it; with no audio system or clip it is 0.
    world().destroy(object(), length);
}

VORSILT_REGISTER(PowerUpCollect);

}  // namespace vorsilt
