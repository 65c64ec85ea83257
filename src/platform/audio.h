#pragma once
// Sound clips and the software mixer. The mixer owns no device: it renders interleaved
// stereo floats into a buffer that a backend plays or a test inspects.
//
// Threads: every Mixer member may be called from any thread. One small mutex guards the
// voice state; it is taken once per API call and once per render() call, and render()
// neither allocates nor frees (a finished voice keeps its clip reference until its slot
// is reused or stopped on the calling thread). The backend's audio thread calls render();
// the game thread calls everything else.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

constexpr int kAudioSampleRate = 48000;

struct AudioClip {
    std::string name;
    int sampleRate = kAudioSampleRate;
    int channels = 1;            // 1 or 2; the mixer refuses anything else
    std::vector<float> samples;  // interleaved when stereo

    int frames() const { return channels > 0 ? static_cast<int>(samples.size()) / channels : 0; }
    float length() const { return sampleRate > 0 ? static_cast<float>(frames()) / static_cast<float>(sampleRate) : 0.0f; }
};
using ClipPtr = std::shared_ptr<const AudioClip>;

// Voices go through a bus so the music can be muffled without touching the effects.
enum class AudioBus : uint8_t { Music, Effects };
constexpr int kAudioBusCount = 2;

// {slot + 1, generation}: zero means none, and a reused slot never answers for an old id.
struct VoiceId {
    uint32_t slot = 0;
    uint32_t generation = 0;
    explicit operator bool() const { return slot != 0; }
    bool operator==(const VoiceId&) const = default;
};

class Mixer {
public:
    static constexpr int kSampleRate = kAudioSampleRate;
    static constexpr int kMaxVoices = 64;
    // Cutoffs at or above this leave a bus unfiltered.
    static constexpr float kLowPassOff = 22000.0f;
    // Volume changes on a sounding voice glide over this many frames instead of clicking.
    static constexpr int kGainRampFrames = 64;

    Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Starts a voice. Volume is clamped to [0, 4]; pitch to [1/64, 64] (1 = as recorded,
    // 2 = an octave up and twice as fast). When every voice is busy the oldest one-shot is
    // stolen, else the oldest voice that does not loop; if all of them loop the call is
    // refused. Returns no id for a refused call, a missing clip, an empty clip or a clip
    // whose channel count is not 1 or 2.
    VoiceId play(ClipPtr clip, float volume = 1.0f, float pitch = 1.0f, bool loop = false,
                 AudioBus bus = AudioBus::Effects);
    // Fire and forget: the voice ends by itself and is the first to be stolen.
    void playOneShot(ClipPtr clip, float volume = 1.0f, float pitch = 1.0f, AudioBus bus = AudioBus::Effects);

    // Calls with an id that has ended or never existed do nothing.
    void stop(VoiceId id);
    void stopAll();
    bool isPlaying(VoiceId id) const;
    void setVolume(VoiceId id, float volume);
    void setPitch(VoiceId id, float pitch);
    // Clearing the loop lets the voice finish its current pass.
    void setLoop(VoiceId id, bool loop);
    int activeVoices() const;

    // Scales the whole mix; clamped to [0, 1].
    void setGlobalVolume(float volume);
    float globalVolume() const;
    // Scales one bus (the effects can be silenced while the music plays); clamped to
    // [0, 1], gliding like the global volume.
    void setBusVolume(AudioBus bus, float volume);
    float busVolume(AudioBus bus) const;

    // A two-pole low-pass on one bus; at or above kLowPassOff the bus is unfiltered.
    // Values below 10 Hz are raised to 10 Hz; NaN is ignored.
    void setLowPassCutoff(AudioBus bus, float hz);
    float lowPassCutoff(AudioBus bus) const;

    // While paused (the app is in the background) render() writes silence and no voice
    // advances.
    void pause(bool paused);
    bool paused() const;

    // Mixes `frames` frames of interleaved stereo into `out`, overwriting it. Samples are
    // clamped to [-1, 1].
    void render(float* out, int frames);

private:
    // A gain that glides to its target over kGainRampFrames frames.
    struct Ramp {
        float current = 1, target = 1, step = 0;
        int left = 0;
        void snap(float v) { current = target = v; left = 0; }
        void retarget(float v);
        float next() {
            if (left > 0) {
                // The last step lands exactly on the target so a settled gain is exact.
                if (--left == 0) current = target;
                else current += step;
            }
            return current;
        }
    };
    enum class VoiceState : uint8_t { Free, Playing, Finished };
    struct Voice {
        ClipPtr clip;  // released on the game thread only, when the slot is reused or stopped
        const float* data = nullptr;
        int frames = 0;
        int channels = 1;
        double position = 0;   // in clip frames
        double rateRatio = 1;  // clip rate / output rate
        float pitch = 1;
        Ramp gain;
        uint64_t startOrder = 0;
        uint32_t generation = 0;
        AudioBus bus = AudioBus::Effects;
        bool loop = false;
        bool oneShot = false;
        VoiceState state = VoiceState::Free;
    };
    struct LowPass {
        float cutoff = kLowPassOff;
        bool dirty = true;
        float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        float x1[2] = {0, 0}, x2[2] = {0, 0}, y1[2] = {0, 0}, y2[2] = {0, 0};
        void process(float* interleaved, int frames);
        void updateCoefficients();
    };

    static constexpr int kChunkFrames = 256;

    VoiceId start(ClipPtr clip, float volume, float pitch, bool loop, AudioBus bus, bool oneShot);
    Voice* find(VoiceId id);
    const Voice* find(VoiceId id) const;
    int pickSlot() const;
    void mixVoice(Voice& v, float* bus, int frames);
    template <int Channels>
    static void mixInto(Voice& v, double step, float* bus, int frames);
    void renderChunk(float* out, int frames);

    mutable std::mutex mutex_;
    std::array<Voice, kMaxVoices> voices_{};
    std::array<LowPass, kAudioBusCount> filters_{};
    std::array<std::array<float, kChunkFrames * 2>, kAudioBusCount> busMix_{};
    Ramp master_;
    std::array<Ramp, kAudioBusCount> busGain_{};
    uint64_t nextStartOrder_ = 1;
    bool paused_ = false;
};

}  // namespace engine
