#pragma once
// Sound as components see it: sources on objects, a low-pass filter beside a source, and
// the world's audio module holding the clips. A source keeps its own play state in game
// time, so headless worlds (no device) behave like a device that plays silently; when a
// backend attaches a mixer, the same calls also sound.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/object.h"
#include "platform/scene.h"
#include "platform/synth.h"

namespace engine {

template <class T> class Reflect;

class AudioSource : public Component {
public:
    std::string clip;        // sound name (content/audio)
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool playOnStart = false;
    bool music = false;      // on the music bus (pause muffles it)
    bool mute = false;
    static void reflect(Reflect<AudioSource>& r);

    void onStart() override;
    void onDisable() override;
    void onDestroy() override;

    void Play();
    void Stop();
    bool isPlaying() const;
    // Fire and forget, at this source's volume times `volumeScale`.
    void PlayOneShot(const std::string& clipName, float volumeScale = 1.0f);

private:
    friend class AudioSystem;
    VoiceId voice_;
    double endsAt_ = -1;  // real time the current play ends; <0 none, +inf looping
    float sentVolume_ = -1, sentPitch_ = -1;
};

// Filters the bus of the source on the same object (the music when the source is music).
class LowPassFilter : public Component {
public:
    float cutoffFrequency = 22000.0f;
    static void reflect(Reflect<LowPassFilter>& r);
    void onEnable() override;
    void onDisable() override;
};

class AudioSystem final : public WorldSystem {
public:
    explicit AudioSystem(World& world);
    void update(World& world) override;

    SoundLibrary& library() { return library_; }
    ClipPtr clip(const std::string& name) const;

    // Music loops are most of the sounds' making. A front end that wants its first frame
    // soon sets `musicLater` before the content loads (loadGameContent): the loops then
    // wait in `waitingMusic()`, silent, and each makeWaitingMusic() call adds one track.
    // When a loop is made, sources playing it start it.
    bool musicLater = false;
    std::vector<MusicDesc>& waitingMusic() { return waitingMusic_; }
    // False when no loop is waiting any more.
    bool makeWaitingMusic();
    // The device's mixer, when there is one (desktop); null headless.
    // The volumes set so far go to the mixer as it is attached.
    void attachMixer(Mixer* m);
    Mixer* mixer() const { return mixer_; }
    void setGlobalVolume(float v);
    float globalVolume() const { return globalVolume_; }
    void setBusVolume(AudioBus bus, float v);
    float busVolume(AudioBus bus) const { return busVolume_[static_cast<int>(bus)]; }
    // One-shots played so far (tests and the simulator count sounds this way).
    long long oneShotsPlayed() const { return oneShots_; }

private:
    friend class AudioSource;
    friend class LowPassFilter;
    [[maybe_unused]] World& world_;
    SoundLibrary library_;
    std::vector<MusicDesc> waitingMusic_;
    std::unique_ptr<MusicMaker> making_;
    Mixer* mixer_ = nullptr;
    float globalVolume_ = 1.0f;
    std::array<float, kAudioBusCount> busVolume_{1.0f, 1.0f};
    long long oneShots_ = 0;
    std::vector<Handle<AudioSource>> playing_;
    std::vector<LowPassFilter*> filters_;
};

}  // namespace engine
