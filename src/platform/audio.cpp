/*
 * Mixes playing voices into a music and an effects bus, filters each bus, then sums them through
 * the bus and master gains into clamped stereo. Control calls and render() share one mutex, so a
 * change takes effect between render() calls, not within one. start() fills a slot and hands out
 * an id; later calls reach the voice through find(), which turns down ids whose slot was freed or
 * reused. render() cuts its request into chunks that fit the bus buffers. Clip references are
 * dropped only by start(), stop() and stopAll(), and a voice that runs out merely changes state.
 */
#include "platform/audio.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

// NaN keeps the old value; everything else is clamped into range.
float sanitized(float value, float lo, float hi, float fallback) {
    // Comparisons with NaN are false, so the clamp alone would let it through.
    if (std::isnan(value)) return fallback;
    return std::clamp(value, lo, hi);
}

// A pitch above zero keeps the read step positive, so a voice that does not loop does reach its
// end.
constexpr float kMinPitch = 1.0f / 64.0f;
constexpr float kMaxPitch = 64.0f;
constexpr float kMaxVoiceVolume = 4.0f;
// At 0 Hz b0, b1 and b2 would be 0 and the poles would sit on the unit circle, so the filter needs
// a floor above it.
constexpr float kMinCutoff = 10.0f;

}  // namespace

// ---- gain ramp ---------------------------------------------------------------------

void Mixer::Ramp::retarget(float v) {
    // Repeating the same target must not restart a glide already under way, or a caller that sets
    // the volume every frame would keep stretching it.
    if (v == target) return;
    target = v;
    // Measured from the current gain, not the old target, so a change in mid-glide has no jump.
    // From 1 to 0 the step is -1/64.
    step = (target - current) / static_cast<float>(kGainRampFrames);
    left = kGainRampFrames;
}

// ---- low-pass ----------------------------------------------------------------------

void Mixer::LowPass::updateCoefficients() {
    dirty = false;
    // The old coefficients may stay, since they are unused while bypassed and any move to a lower
    // cutoff sets dirty again.
    if (cutoff >= kLowPassOff) return;
    // Butterworth biquad (Q = 1/sqrt 2). Poles stay inside the unit circle for any cutoff
    // below Nyquist, and kLowPassOff keeps us well below it.
    const double w0 = 2.0 * 3.14159265358979323846 * static_cast<double>(cutoff) / kSampleRate;
    const double cosw = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * 0.70710678118654752);
    const double a0 = 1.0 + alpha;
    // The feed-forward terms add up to 1 + a1 + a2, so a constant signal passes at gain 1. At
    // 12000 Hz cosw is 0 and a0 is about 1.707, giving b0 = b2 = 0.293, b1 = 0.586, a1 = 0 and a2
    // = 0.172.
    b0 = static_cast<float>((1.0 - cosw) * 0.5 / a0);
    b1 = static_cast<float>((1.0 - cosw) / a0);
    b2 = b0;
    a1 = static_cast<float>(-2.0 * cosw / a0);
    a2 = static_cast<float>((1.0 - alpha) / a0);
}

void Mixer::LowPass::process(float* buf, int frames) {
    // Setters only mark the filter dirty, so the trigonometry runs once per change, however many
    // calls came in between.
    if (dirty) updateCoefficients();
    if (cutoff >= kLowPassOff) {
        // Bypassed: keep the history following the signal so switching on does not click.
        if (frames >= 2) {
            for (int c = 0; c < 2; ++c) {
                // Index 1 is the newest frame and 2 the one before. Output equals input here, so
                // both histories take the same values.
                x1[c] = y1[c] = buf[(frames - 1) * 2 + c];
                x2[c] = y2[c] = buf[(frames - 2) * 2 + c];
            }
        } else if (frames == 1) {
            // A one-frame block, such as the last chunk of a 257-frame request, has no second
            // frame to copy, so the former newest frame moves back one place.
            for (int c = 0; c < 2; ++c) {
                x2[c] = y2[c] = x1[c];
                x1[c] = y1[c] = buf[c];
            }
        }
        return;
    }
    for (int c = 0; c < 2; ++c) {
        // The recursion runs in double on local copies; the float members only carry the history
        // from one block to the next.
        double px1 = x1[c], px2 = x2[c], py1 = y1[c], py2 = y2[c];
        for (int i = 0; i < frames; ++i) {
            const double x = buf[i * 2 + c];
            const double y = b0 * x + b1 * px1 + b2 * px2 - a1 * py1 - a2 * py2;
            px2 = px1;
            px1 = x;
            py2 = py1;
            py1 = y;
            buf[i * 2 + c] = static_cast<float>(y);
        }
        // Flush decaying tails before they turn denormal, and recover from a NaN input.
        if (!std::isfinite(py1) || !std::isfinite(py2)) px1 = px2 = py1 = py2 = 0;
        // The limit lies far above the smallest normal float, about 1.2e-38, so a stored output is
        // either 0 or a normal number.
        if (std::fabs(py1) < 1e-25) py1 = 0;
        if (std::fabs(py2) < 1e-25) py2 = 0;
        x1[c] = static_cast<float>(px1);
        x2[c] = static_cast<float>(px2);
        y1[c] = static_cast<float>(py1);
        y2[c] = static_cast<float>(py2);
    }
}

// ---- mixer -------------------------------------------------------------------------

Mixer::Mixer() = default;

VoiceId Mixer::play(ClipPtr clip, float volume, float pitch, bool loop, AudioBus bus) {
    return start(std::move(clip), volume, pitch, loop, bus, false);
}

void Mixer::playOneShot(ClipPtr clip, float volume, float pitch, AudioBus bus) {
    start(std::move(clip), volume, pitch, false, bus, true);
}

// Needs the mutex held. A Free or Finished slot wins at once; otherwise the lowest startOrder
// decides. With all slots playing, one-shots started as 66 and 70 and a plain voice as 5, the slot
// of 66 is taken. The result is -1 when every voice loops.
int Mixer::pickSlot() const {
    int oldestOneShot = -1, oldestNonLooping = -1;
    for (int i = 0; i < kMaxVoices; ++i) {
        const Voice& v = voices_[i];
        if (v.state != VoiceState::Playing) return i;
        if (v.oneShot && (oldestOneShot < 0 || v.startOrder < voices_[oldestOneShot].startOrder))
            oldestOneShot = i;
        if (!v.loop && (oldestNonLooping < 0 || v.startOrder < voices_[oldestNonLooping].startOrder))
            oldestNonLooping = i;
    }
    return oldestOneShot >= 0 ? oldestOneShot : oldestNonLooping;
}

VoiceId Mixer::start(ClipPtr clip, float volume, float pitch, bool loop, AudioBus bus, bool oneShot) {
    // An empty clip would make mixInto() read past its samples, so it is turned away before a slot
    // is touched.
    if (!clip || (clip->channels != 1 && clip->channels != 2) || clip->frames() <= 0 || clip->sampleRate <= 0)
        return {};
    // The bus later indexes busMix_, so a value outside the enum must not get into a voice.
    if (static_cast<int>(bus) >= kAudioBusCount) bus = AudioBus::Effects;
    ClipPtr released;  // declared before the lock, so a freed clip is freed after unlocking
    std::lock_guard lock(mutex_);
    const int slot = pickSlot();
    if (slot < 0) return {};
    Voice& v = voices_[slot];
    released = std::move(v.clip);
    // A raw pointer into the clip's samples, valid because v.clip holds the clip for as long as
    // the voice may play. It is read before clip is moved from below.
    v.data = clip->samples.data();
    v.frames = clip->frames();
    v.channels = clip->channels;
    // Clip frames per output frame at pitch 1: a 24000 Hz clip gives 0.5.
    v.rateRatio = static_cast<double>(clip->sampleRate) / kSampleRate;
    v.clip = std::move(clip);
    v.position = 0;
    v.pitch = sanitized(pitch, kMinPitch, kMaxPitch, 1.0f);
    // Snapping drops any glide left over from the slot's former voice, so the new one starts at
    // its own volume.
    v.gain.snap(sanitized(volume, 0.0f, kMaxVoiceVolume, 1.0f));
    v.startOrder = nextStartOrder_++;
    // From here on, ids given out for earlier uses of this slot fail in find().
    ++v.generation;
    v.bus = bus;
    v.loop = loop;
    v.oneShot = oneShot;
    v.state = VoiceState::Playing;
    return {static_cast<uint32_t>(slot + 1), v.generation};
}

Mixer::Voice* Mixer::find(VoiceId id) {
    return const_cast<Voice*>(static_cast<const Mixer*>(this)->find(id));
}

const Mixer::Voice* Mixer::find(VoiceId id) const {
    // Slot 0 must be refused before the subtraction below, which would wrap around.
    if (id.slot == 0 || id.slot > static_cast<uint32_t>(kMaxVoices)) return nullptr;
    const Voice& v = voices_[id.slot - 1];
    // A Finished voice is still found until its slot is reused, which lets stop() release its
    // clip.
    if (v.generation != id.generation || v.state == VoiceState::Free) return nullptr;
    return &v;
}

void Mixer::stop(VoiceId id) {
    ClipPtr released;
    std::lock_guard lock(mutex_);
    if (Voice* v = find(id)) {
        // The generation stays as it is; the Free state is enough for find() to refuse the id.
        v->state = VoiceState::Free;
        released = std::move(v->clip);
        v->data = nullptr;
    }
}

void Mixer::stopAll() {
    // Holds all the clips until the lock is gone, so none is freed while render() waits for the
    // mutex.
    std::array<ClipPtr, kMaxVoices> released;
    std::lock_guard lock(mutex_);
    for (int i = 0; i < kMaxVoices; ++i) {
        voices_[i].state = VoiceState::Free;
        released[i] = std::move(voices_[i].clip);
        voices_[i].data = nullptr;
    }
}

bool Mixer::isPlaying(VoiceId id) const {
    std::lock_guard lock(mutex_);
    const Voice* v = find(id);
    return v && v->state == VoiceState::Playing;
}

void Mixer::setVolume(VoiceId id, float volume) {
    std::lock_guard lock(mutex_);
    if (Voice* v = find(id)) v->gain.retarget(sanitized(volume, 0.0f, kMaxVoiceVolume, v->gain.target));
}

void Mixer::setPitch(VoiceId id, float pitch) {
    std::lock_guard lock(mutex_);
    // Pitch has no glide: mixVoice() reads the new value at the next render.
    if (Voice* v = find(id)) v->pitch = sanitized(pitch, kMinPitch, kMaxPitch, v->pitch);
}

void Mixer::setLoop(VoiceId id, bool loop) {
    std::lock_guard lock(mutex_);
    if (Voice* v = find(id)) v->loop = loop;
}

int Mixer::activeVoices() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(voices_.begin(), voices_.end(),
                                          [](const Voice& v) { return v.state == VoiceState::Playing; }));
}

void Mixer::setGlobalVolume(float volume) {
    std::lock_guard lock(mutex_);
    const float v = sanitized(volume, 0.0f, 1.0f, master_.target);
    const bool sounding = std::any_of(voices_.begin(), voices_.end(),
                                      [](const Voice& x) { return x.state == VoiceState::Playing; });
    // Nothing to click on when nothing sounds, so a change made before playing is exact.
    if (sounding) master_.retarget(v);
    else master_.snap(v);
}

float Mixer::globalVolume() const {
    std::lock_guard lock(mutex_);
    // Reports where the gain is heading, which may differ from what is heard during a glide.
    return master_.target;
}

void Mixer::setBusVolume(AudioBus bus, float volume) {
    const int b = static_cast<int>(bus);
    if (b >= kAudioBusCount) return;
    std::lock_guard lock(mutex_);
    Ramp& gain = busGain_[b];
    const float v = sanitized(volume, 0.0f, 1.0f, gain.target);
    // Only voices on this bus count, so a silent bus snaps even while the other one sounds.
    const bool sounding = std::any_of(voices_.begin(), voices_.end(), [&](const Voice& x) {
        return x.state == VoiceState::Playing && x.bus == bus;
    });
    if (sounding) gain.retarget(v);
    else gain.snap(v);
}

float Mixer::busVolume(AudioBus bus) const {
    const int b = static_cast<int>(bus);
    if (b >= kAudioBusCount) return 1.0f;
    std::lock_guard lock(mutex_);
    return busGain_[b].target;
}

void Mixer::setLowPassCutoff(AudioBus bus, float hz) {
    const int b = static_cast<int>(bus);
    if (b >= kAudioBusCount || std::isnan(hz)) return;
    std::lock_guard lock(mutex_);
    LowPass& f = filters_[b];
    // 5 Hz becomes 10 and 30000 becomes 22000. Comparing after the limits means a caller may
    // repeat its setting every frame without new coefficients being worked out.
    const float cutoff = hz >= kLowPassOff ? kLowPassOff : std::max(hz, kMinCutoff);
    if (cutoff != f.cutoff) {
        f.cutoff = cutoff;
        f.dirty = true;
    }
}

float Mixer::lowPassCutoff(AudioBus bus) const {
    const int b = static_cast<int>(bus);
    if (b >= kAudioBusCount) return kLowPassOff;
    std::lock_guard lock(mutex_);
    return filters_[b].cutoff;
}

void Mixer::pause(bool paused) {
    std::lock_guard lock(mutex_);
    paused_ = paused;
}

bool Mixer::paused() const {
    std::lock_guard lock(mutex_);
    return paused_;
}

// Channels are a template argument so the per-frame loop has no branch on them.
template <int Channels>
void Mixer::mixInto(Voice& v, double step, float* bus, int frames) {
    // Expects a position in [0, n). Position 2.25 reads samples 2 and 3 and adds a quarter of
    // their difference to the first.
    const float* d = v.data;
    const int n = v.frames;
    double pos = v.position;
    for (int i = 0; i < frames; ++i) {
        const int i0 = static_cast<int>(pos);
        const float frac = static_cast<float>(pos - i0);
        int i1 = i0 + 1;
        // A loop blends its last sample into its first, so the seam is interpolated too.
        if (i1 >= n) i1 = v.loop ? 0 : i0;  // a one-pass voice holds its last sample
        const float g = v.gain.next();
        if constexpr (Channels == 1) {
            const float a = d[i0];
            const float s = (a + (d[i1] - a) * frac) * g;
            bus[i * 2] += s;
            bus[i * 2 + 1] += s;
        } else {
            const float l = d[i0 * 2], r = d[i0 * 2 + 1];
            bus[i * 2] += (l + (d[i1 * 2] - l) * frac) * g;
            bus[i * 2 + 1] += (r + (d[i1 * 2 + 1] - r) * frac) * g;
        }
        pos += step;
        if (pos >= n) {
            if (!v.loop) {
                // The rest of the chunk gets nothing from this voice. Its clip stays referenced,
                // since releasing it here could free memory during render().
                v.state = VoiceState::Finished;
                break;
            }
            // One step can be longer than a short clip, so a single subtraction might not be
            // enough: with n = 3, 10.5 becomes 1.5.
            pos = std::fmod(pos, static_cast<double>(n));
        }
    }
    v.position = pos;
}

void Mixer::mixVoice(Voice& v, float* bus, int frames) {
    const double step = static_cast<double>(v.pitch) * v.rateRatio;
    if (v.channels == 1) mixInto<1>(v, step, bus, frames);
    else mixInto<2>(v, step, bus, frames);
}

void Mixer::renderChunk(float* out, int frames) {
    static_assert(kAudioBusCount == 2, "the master sum below adds two buses");
    float* music = busMix_[0].data();
    float* effects = busMix_[1].data();
    // Voices add onto the bus, so it must start from zero.
    std::fill_n(music, frames * 2, 0.0f);
    std::fill_n(effects, frames * 2, 0.0f);
    for (Voice& v : voices_)
        if (v.state == VoiceState::Playing) mixVoice(v, busMix_[static_cast<int>(v.bus)].data(), frames);
    // Filters run even with no voice on the bus, so their tails ring out and their history stays
    // current.
    for (int b = 0; b < kAudioBusCount; ++b) filters_[b].process(busMix_[b].data(), frames);
    auto finish = [](float s) {
        s = s > 1.0f ? 1.0f : s;
        s = s < -1.0f ? -1.0f : s;
        return s == s ? s : 0.0f;  // NaN from a damaged clip becomes silence
    };
    Ramp& musicGain = busGain_[0];
    Ramp& effectsGain = busGain_[1];
    // With all three gains settled, one product per sample will do. Otherwise each ramp advances
    // once per frame, so left and right share the same gain.
    if (master_.left == 0 && musicGain.left == 0 && effectsGain.left == 0) {
        const float g = master_.current, gm = musicGain.current, ge = effectsGain.current;
        for (int i = 0; i < frames * 2; ++i) out[i] = finish((music[i] * gm + effects[i] * ge) * g);
    } else {
        for (int i = 0; i < frames; ++i) {
            const float g = master_.next(), gm = musicGain.next(), ge = effectsGain.next();
            out[i * 2] = finish((music[i * 2] * gm + effects[i * 2] * ge) * g);
            out[i * 2 + 1] = finish((music[i * 2 + 1] * gm + effects[i * 2 + 1] * ge) * g);
        }
    }
}

void Mixer::render(float* out, int frames) {
    if (!out || frames <= 0) return;
    std::lock_guard lock(mutex_);
    // Leaving before renderChunk() freezes positions, glides and filter history, so sound resumes
    // where it stopped.
    if (paused_) {
        std::memset(out, 0, sizeof(float) * 2 * static_cast<size_t>(frames));
        return;
    }
    // A request for 600 frames runs as chunks of 256, 256 and 88.
    for (int done = 0; done < frames; done += kChunkFrames)
        renderChunk(out + done * 2, std::min(kChunkFrames, frames - done));
}

}  // namespace engine
