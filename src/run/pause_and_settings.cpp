#include "run/pause_and_settings.h"

#include "platform/audio_source.h"
#include "platform/input.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "run/execution_order.h"
#include "run/keys.h"
#include "run/loss_conditions.h"
#include "run/pause_menu.h"
#include "run/show_object.h"
#include "run/time_manager.h"

namespace vorsilt {
void PauseAndSettings::onStart() {
    TimeManager::prevSavedPauseTime = 1;
    if (engine::AudioSource* m = music.get()) {
        startMusicVolume = m->volume;
        filter = m->getComponent<engine::LowPassFilter>();
    }
    if (store().getInt(keys::HowToPlay) != 1) {
        showObject(howtoplayUI, true);
        store().setInt(keys::HowToPlay, 1);
    }
}

namespace {

// The arrow keys steer on the desktop, so a held one counts as a finger on the screen.
bool steeringKeyHeld(const engine::Input& in) {
    for (const char* key : {"up", "down", "left", "right"})
        if (in.getKey(key)) return true;
    return false;
}

bool steeringKeyPressed(const engine::Input& in) {
    for (const char* key : {"up", "down", "left", "right"})
        if (in.getKeyDown(key)) return true;
    return false;
}

}  // namespace

void PauseAndSettings::onFrame() {
    const engine::Input& in = input();
    const bool fingerDown = in.touchCount() > 0;
    // Paused is this component's own request, not a scale of 0: death and the escape
    // menu freeze time too, and a pause during the hurt period must not fire again.
    const bool paused = TimeManager::holds(TimeManager::Ask::TouchPause);
    // One panel at a time: the escape menu covers the pause panel's place while it is
    // open, and the pause waits under it, neither starting nor ending meanwhile.
    if (PauseMenu::GameIsPaused) {
        showObject(pauseUI, false);
        return;
    }
    if (paused) showObject(pauseUI, true);
    if (!fingerDown && !steeringKeyHeld(in) && !LossConditions::hasLost &&
        time().timeSinceLevelLoad > kNoPauseBefore) {
        if (!paused) Pause();
        return;
    }
    if (LossConditions::hasLost || !paused) return;
    // A missing how-to-play panel must not keep the run paused for good.
    engine::Object* howto = howtoplayUI.get();
    if (howto && howto->activeInHierarchy()) {
        dragSincePause = 0;
        return;
    }
    if (steeringKeyPressed(in)) {
        UnPause();
        return;
    }
    if (!fingerDown) return;
    const float height = static_cast<float>(world().screen().height);
    if (height > 0) dragSincePause += in.getTouch(0).deltaPosition.length() / height;
    if (dragSincePause > kResumeDragShare) UnPause();
}

void PauseAndSettings::Pause() {
    dragSincePause = 0;
    TimeManager::prevSavedPauseTime = world().timeScale();
    TimeManager::request(TimeManager::Ask::TouchPause);
    showObject(pauseUI, true);
    showObject(scoreUI, false);
    setMusic(kPausedMusicVolume, kPausedCutoff);
    if (time().timeSinceLevelLoad >= kSilentPauseBefore) play(pauseStartSound);
}

void PauseAndSettings::UnPause() {
    showObject(pauseUI, false);
    showObject(scoreUI, true);
    // What was in force before the pause comes back: game time stood still meanwhile.
    TimeManager::release(TimeManager::Ask::TouchPause);
    setMusic(startMusicVolume, kOpenCutoff);
    play(pauseSound);
}

// Sound is never worth stopping the pause for: missing sources are skipped.
void PauseAndSettings::setMusic(float volume, float cutoff) {
    if (engine::LowPassFilter* f = filter.get()) f->cutoffFrequency = cutoff;
    if (engine::AudioSource* m = music.get()) m->volume = volume;
}

void PauseAndSettings::play(const std::string& clip) {
    if (engine::AudioSource* s = sound.get()) s->PlayOneShot(clip);
}

void PauseAndSettings::reflect(engine::Reflect<PauseAndSettings>& r) {
    r.field("pauseUI", &PauseAndSettings::pauseUI)
        .field("scoreUI", &PauseAndSettings::scoreUI)
        .field("howtoplayUI", &PauseAndSettings::howtoplayUI)
        .field("sound", &PauseAndSettings::sound)
        .field("music", &PauseAndSettings::music)
        .field("pauseStartSound", &PauseAndSettings::pauseStartSound)
        .field("pauseSound", &PauseAndSettings::pauseSound)
        .method("Pause", &PauseAndSettings::Pause)
        .method("UnPause", &PauseAndSettings::UnPause);
}

VORSILT_REGISTER_ORDERED(PauseAndSettings, order::PauseAndSettings);

}  // namespace vorsilt
