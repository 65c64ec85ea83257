/*
 * Turns a long enough combo into a timed rush. Switching the component on records the current
 * combo as a baseline; onFrame then compares the shared combo value with it and, past a margin,
 * runs a countdown that starts the Rush routine. The routine raises the speed through TimeManager,
 * fades the colours, pays the score and switches the component off, so that onDisable gives back
 * the time requests. The progress flags are static and outlive an instance.
 */
#include "run/combo_manager.h"

#include <algorithm>
#include <string>

#include "platform/animation.h"
#include "platform/audio_source.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "progression/background_manager.h"
#include "run/execution_order.h"
#include "run/keys.h"
#include "run/loss_conditions.h"
#include "run/shake_behavior.h"
#include "run/show_object.h"
#include "run/side_border.h"
#include "run/stats.h"
#include "run/time_manager.h"

namespace vorsilt {
namespace {
void setAnimatorBool(const engine::Handle<engine::Object>& h, const char* name, bool on) {
    if (engine::Object* o = h.get())
        if (auto* a = o->getComponent<engine::Animator>()) a->setBool(name, on);
}
}  // namespace

void ComboManager::resetStatics() {
    comboBegan = false;
    countdown = 0;
    countdownSet = false;
    rushesEnabledGame = 0;
    currentComboSpeed = 0;
}

void ComboManager::onEnable() {
    comboSideBorderAnimPointsLength = SideBorder::comboValue;
    comboBegan = false;
    if (engine::Animator* a = SideBorder::animator.get()) a->setTrigger("Warn");
    // Counts each switch-on, whether or not a rush follows; completed rushes have their own total.
    store().addInt(keys::voidrushesenabled, 1);
}

void ComboManager::onFrame() {
    // Switched on at a combo of 20, the countdown begins at 31. Without comboBegan the test could
    // stay true during the rush and start another.
    if (SideBorder::comboValue > comboSideBorderAnimPointsLength + kPointsToCountdown && !comboBegan) CountDown();
    countdown -= time().deltaTime;
}

void ComboManager::CountDown() {
    if (!countdownSet) {
        countdown = kCountdownSeconds;
        countdownSet = true;
        setCountdownFlags(true);
    }
    // Cannot hold in the call that sets the clock to 3, so the rush waits for a later frame, once
    // onFrame has run it below zero.
    if (countdown < 0 && !comboBegan) {
        comboBegan = true;
        startRoutine(Rush());  // its first step runs now, counting this rush
        setCountdownFlags(false);
        countdownSet = false;
        Stats::queueTextExternal("Void Rush\n" + std::to_string(rushesEnabledGame), engine::Color::white());
    }
}

void ComboManager::setCountdownFlags(bool on) {
    setAnimatorBool(countdownText, "Count", on);
    for (const auto& e : ScoreUIElements) setAnimatorBool(e, "countdownStarted", on);
}

engine::Routine ComboManager::Rush() {
    if (engine::Animator* a = SideBorder::animator.get()) a->setBool("Combo", true);
    if (engine::AudioSource* a = Source.get()) a->Play();
    ShakeBehavior::TriggerShake();
    showObject(RushParticles, true);
    ++rushesEnabledGame;
    // The first rush asks for 1.275 and the thirteenth for 2.175; from the fourteenth on the cap
    // of 2.2 holds.
    currentComboSpeed = std::min(1.2f + 0.075f * static_cast<float>(rushesEnabledGame), kMaxComboSpeed);
    TimeManager::request(TimeManager::Ask::Rush, currentComboSpeed);
    // The growth adds up: from 5, the first three rushes last 6, 8 and 11 seconds.
    rushTime += rushesEnabledGame;

    // Colour fades step by the engine's scale, once a frame: faster rushes darken faster.
    float elapsed = 0;
    while (elapsed < static_cast<float>(rushTime)) {
        co_await engine::endOfFrame();
        BackgroundManager::BGColor =
            engine::lerp(BackgroundManager::BGColor, engine::Color::black(), world().timeScale() * 0.3f);
        SideBorder::AdjustSideBorderColor(engine::Color::white());
        elapsed += time().deltaTime;
    }

    SideBorder::comboValue = 0;
    ShakeBehavior::TriggerShake();
    elapsed = 0;
    while (elapsed < static_cast<float>(expireTime)) {
        co_await engine::endOfFrame();
        // Climbs from 1 towards 1.3 over a one-second ramp. The Rush request is still held here;
        // both are released in onDisable.
        TimeManager::request(TimeManager::Ask::RushExpiry, 1 + 0.3f * elapsed);
        BackgroundManager::BGColor =
            engine::lerp(BackgroundManager::BGColor, engine::Color::white(), world().timeScale() * 0.1f);
        SideBorder::SetColor(engine::Color::white());
        elapsed += time().deltaTime;
    }

    SideBorder::SetColor(engine::Color::white());
    // Death froze the run, but the frame it died in still ran: a rush that ends then
    // pays nothing, since the score is already recorded.
    if (LossConditions::hasLost) {
        setEnabled(false);
        co_return;
    }
    ++Stats::voidRushesComplete;
    // The third completed rush pays 300. The count is widened first so that the product is
    // computed in 64 bits.
    Stats::addScore(int64_t{Stats::voidRushesComplete} * 100);
    store().addInt(keys::voidrushescompleted, 1);
    // Comes last because onDisable stops this routine: the score and totals must be in before
    // that.
    setEnabled(false);
}

void ComboManager::onDisable() {
    // Switched off from outside, a rush must not run on and pay out later.
    stopAllRoutines();
    showObject(RushParticles, false);
    countdownSet = false;
    TimeManager::release(TimeManager::Ask::Rush);
    TimeManager::release(TimeManager::Ask::RushExpiry);
    SideBorder::comboValue = 0;
}

void ComboManager::reflect(engine::Reflect<ComboManager>& r) {
    r.field("rushTime", &ComboManager::rushTime)
        .field("expireTime", &ComboManager::expireTime)
        .field("countdownText", &ComboManager::countdownText)
        .field("ScoreUIElements", &ComboManager::ScoreUIElements)
        .field("RushParticles", &ComboManager::RushParticles)
        .field("Source", &ComboManager::Source);
}

VORSILT_REGISTER_ORDERED(ComboManager, order::ComboManager);
VORSILT_SHARED_RESET(&ComboManager::resetStatics);

}  // namespace vorsilt
