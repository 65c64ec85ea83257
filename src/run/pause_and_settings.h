#pragma once
// The run pauses when the finger leaves the screen and resumes on a drag; the very first
// run opens on the how-to-play panel.
#include <string>

#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class AudioSource;
class LowPassFilter;
}

namespace vorsilt {

class PauseAndSettings : public engine::Component {
public:
    // Settings.
    engine::Handle<engine::Object> pauseUI;
    engine::Handle<engine::Object> scoreUI;  // hidden while paused
    engine::Handle<engine::Object> howtoplayUI;
    engine::Handle<engine::AudioSource> sound;  // plays the pause and resume clips
    engine::Handle<engine::AudioSource> music;  // muffled while paused
    std::string pauseStartSound;  // on pause (not in the run's first seconds)
    std::string pauseSound;       // on resume

    // State: the low-pass filter beside the music, and the music's volume at start.
    engine::Handle<engine::LowPassFilter> filter;
    float startMusicVolume = 1;
    float dragSincePause = 0;  // screen heights the finger has travelled while paused

    static constexpr double kNoPauseBefore = 2.5;      // seconds after the run scene loads
    static constexpr double kSilentPauseBefore = 5.0;  // no pause sound before this
    // A resume needs the finger to travel this share of the screen's height since the
    // pause, however slowly: a share, not pixels, so a dense phone and a desktop window
    // ask for the same few points of travel.
    static constexpr float kResumeDragShare = 0.015f;
    static constexpr float kPausedCutoff = 400;        // Hz
    static constexpr float kOpenCutoff = 10000;
    static constexpr float kPausedMusicVolume = 0.4f;

    void Pause();
    void UnPause();

    void onStart() override;
    void onFrame() override;
    static void reflect(engine::Reflect<PauseAndSettings>& r);

private:
    void setMusic(float volume, float cutoff);
    void play(const std::string& clip);
};

}  // namespace vorsilt
