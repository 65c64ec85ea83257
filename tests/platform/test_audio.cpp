/*
 * Checks the mixer, the synthesizer and the reader of sound descriptions by calling them directly
 * and measuring the samples that come back. Small builders make clips with known contents,
 * `render` draws stereo frames from a Mixer, and `peak`, `channelRms` and `zeroCrossings` turn the
 * samples into loudness and pitch. The tests treat rendering as the mixer's clock: a voice moves
 * on by the frames asked for, so the order and size of the render calls decide where a change
 * lands. The reader tests pass in text or a temporary folder and check both the messages and what
 * still reached the library.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/audio.h"
#include "platform/synth.h"

namespace engine {
namespace {

// The synth tests also write out frame numbers, such as 4800 for 0.1 s. Those hold only at 48000
// frames a second, so a change of rate means changing them too.
constexpr int kRate = kAudioSampleRate;

// The samples are interleaved when there are two channels. Channels and rate go in unchecked,
// which lets tests build clips the mixer has to refuse.
ClipPtr makeClip(std::vector<float> samples, int channels = 1, int sampleRate = kRate) {
    auto c = std::make_shared<AudioClip>();
    c->name = "test";
    c->channels = channels;
    c->sampleRate = sampleRate;
    c->samples = std::move(samples);
    return c;
}

// With the same value in each frame, the output shows the gain alone, whatever position the voice
// has reached.
ClipPtr constantClip(float value, int frames) { return makeClip(std::vector<float>(static_cast<size_t>(frames), value)); }

// s[i] = i / 128: every value and every midpoint is exact in float.
ClipPtr rampClip(int frames) {
    std::vector<float> s(static_cast<size_t>(frames));
    // The value gives away the read position: an output of 0.5 at full volume means source frame
    // 64.
    for (int i = 0; i < frames; ++i) s[static_cast<size_t>(i)] = static_cast<float>(i) / 128.0f;
    return makeClip(std::move(s));
}

// The phase is worked out afresh from `i` in double, so no rounding error builds up along the
// clip. The length is cut to whole frames.
ClipPtr sineClip(float hz, float amplitude, float seconds) {
    std::vector<float> s(static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < s.size(); ++i) s[i] = amplitude * static_cast<float>(std::sin(6.283185307179586 * hz * double(i) / kRate));
    return makeClip(std::move(s));
}

// Returns two floats a frame: frame i has its left sample at i * 2 and its right at i * 2 + 1. A
// second call on the same mixer goes on where the first one stopped.
std::vector<float> render(Mixer& m, int frames) {
    std::vector<float> out(static_cast<size_t>(frames) * 2, -7.0f);  // render must overwrite
    m.render(out.data(), frames);
    return out;
}

// `channel` is 0 for left or 1 for right. `fromFrame` counts frames, not samples, and skips the
// start of a sound that is still settling.
float channelRms(const std::vector<float>& out, int channel, size_t fromFrame = 0) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = fromFrame; i * 2 < out.size(); ++i, ++n) sum += double(out[i * 2 + channel]) * out[i * 2 + channel];
    // With no frame in range the result is 0 rather than a division by zero.
    return n ? static_cast<float>(std::sqrt(sum / n)) : 0.0f;
}

// `from` and `to` are indexes of samples, so on a stereo buffer they count twice the frames. `to`
// is cut to the size, and an empty range gives 0, so a check for silence means something only if
// its range lies within the clip.
float peak(const std::vector<float>& s, size_t from = 0, size_t to = SIZE_MAX) {
    float p = 0;
    for (size_t i = from; i < std::min(to, s.size()); ++i) p = std::max(p, std::fabs(s[i]));
    return p;
}

// Zero counts as positive, so touching zero from above is no crossing. A tone crosses twice a
// cycle, hence the callers divide by the seconds and by 2. `to` must not pass the end of the
// samples, as it is not cut here.
int zeroCrossings(const std::vector<float>& s, size_t from, size_t to) {
    int n = 0;
    for (size_t i = from + 1; i < to; ++i) n += (s[i - 1] < 0) != (s[i] < 0);
    return n;
}

// ---- mixer ---------------------------------------------------------------------------

TEST(Mixer, RendersVolumeScaledSamplesExactlyThenSilence) {
    Mixer m;
    ClipPtr clip = rampClip(128);
    VoiceId id = m.play(clip, 0.5f);
    ASSERT_TRUE(id);
    // This asks for 72 frames more than the clip holds, so the clip ends inside one call and the
    // rest must be written as silence.
    auto out = render(m, 200);
    for (int i = 0; i < 200; ++i) {
        // Halving i / 128 is exact in float, which allows a comparison without tolerance.
        const float expected = i < 128 ? 0.5f * clip->samples[static_cast<size_t>(i)] : 0.0f;
        ASSERT_EQ(out[size_t(i) * 2], expected) << "frame " << i;
        ASSERT_EQ(out[size_t(i) * 2 + 1], expected) << "frame " << i;
    }
    EXPECT_FALSE(m.isPlaying(id));
}

TEST(Mixer, StereoClipKeepsItsChannelsAndMonoFillsBoth) {
    Mixer m;
    m.play(makeClip({0.25f, -0.5f, 0.125f, -0.25f}, 2));
    m.play(constantClip(0.0625f, 2), 1.0f);
    // The first frame is 0.25 + 0.0625 = 0.3125 on the left and -0.5 + 0.0625 = -0.4375 on the
    // right. Both clips last two frames, so the third is silent.
    auto out = render(m, 3);
    EXPECT_EQ(out, (std::vector<float>{0.3125f, -0.4375f, 0.1875f, -0.1875f, 0, 0}));
}

TEST(Mixer, PitchResamplesAndChangesTheLength) {
    struct Case {
        float pitch;
        int frames;  // how long a 128-frame ramp lasts
        std::function<float(int)> sample;
    };
    // At pitch 0.5, output frame 1 reads position 0.5, midway between 0 and 1/128, which gives
    // 1/256. Frame 255 reads position 127.5, where no later sample exists to blend with, so the
    // last value stays.
    const Case cases[] = {
        {2.0f, 64, [](int i) { return 2.0f * i / 128.0f; }},
        {0.5f, 256, [](int j) { return j < 255 ? j / 256.0f : 127.0f / 128.0f; }},  // midpoints; the end holds
        {1.0f, 128, [](int i) { return i / 128.0f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitch);
        Mixer m;
        VoiceId id = m.play(rampClip(128), 1.0f, c.pitch);
        // Stopping one frame short pins the length exactly: the voice must still play here and be
        // over after one frame more.
        auto out = render(m, c.frames - 1);
        EXPECT_TRUE(m.isPlaying(id));
        auto last = render(m, 1);
        EXPECT_FALSE(m.isPlaying(id));
        out.insert(out.end(), last.begin(), last.end());
        for (int i = 0; i < c.frames; ++i) ASSERT_FLOAT_EQ(out[size_t(i) * 2], c.sample(i)) << "frame " << i;
    }
}

TEST(Mixer, ClipAtAnotherRateIsResampledToTheOutput) {
    Mixer m;
    // At half the output rate, 100 source frames last 200 output frames, so the voice ends with
    // the 200th and not before.
    VoiceId id = m.play(makeClip(std::vector<float>(100, 0.5f), 1, kRate / 2));
    render(m, 199);
    EXPECT_TRUE(m.isPlaying(id));
    render(m, 1);
    EXPECT_FALSE(m.isPlaying(id));
}

TEST(Mixer, PitchChangeTakesEffectMidVoice) {
    Mixer m;
    VoiceId id = m.play(rampClip(128));
    render(m, 64);
    // Only the step changes, not the position: the next frame still reads source frame 64 and the
    // one after reads 66. The 64 source frames left then last 32 output frames.
    m.setPitch(id, 2.0f);
    auto out = render(m, 32);
    EXPECT_FLOAT_EQ(out[0], 64.0f / 128.0f);
    EXPECT_FLOAT_EQ(out[2], 66.0f / 128.0f);
    EXPECT_FALSE(m.isPlaying(id));
}

TEST(Mixer, LoopWrapsUntilReleased) {
    Mixer m;
    VoiceId id = m.play(makeClip({0.1f, 0.2f, 0.3f, 0.4f}), 1.0f, 1.0f, true);
    // Ten frames are two passes of four and half of a third, so 0.3 is next when the loop is
    // released below.
    auto out = render(m, 10);
    const float expected[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.1f, 0.2f, 0.3f, 0.4f, 0.1f, 0.2f};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(out[size_t(i) * 2], expected[i]) << "frame " << i;
    EXPECT_TRUE(m.isPlaying(id));

    // Released mid-pass: it plays to the end of this pass and stops.
    m.setLoop(id, false);
    out = render(m, 4);
    EXPECT_EQ(out[0], 0.3f);
    EXPECT_EQ(out[2], 0.4f);
    EXPECT_EQ(out[4], 0.0f);
    EXPECT_FALSE(m.isPlaying(id));
}

TEST(Mixer, GlobalVolumeScalesTheMixAndGlidesWhenChangedMidSound) {
    Mixer m;
    // Set before anything has sounded, the volume applies with no glide: the first frame is
    // already 0.5 * 0.5 * 0.5 = 0.125.
    m.setGlobalVolume(0.5f);
    m.play(constantClip(0.5f, 4000), 0.5f);
    auto out = render(m, 16);
    EXPECT_EQ(out[0], 0.125f);
    EXPECT_EQ(out[31], 0.125f);

    m.setGlobalVolume(0.25f);
    // The mix falls from 0.125 to 0.5 * 0.5 * 0.25 = 0.0625. Until the last frame of the ramp it
    // may not rise and must stay above the target. That last frame, index kGainRampFrames - 1, has
    // to land on the target exactly.
    out = render(m, Mixer::kGainRampFrames + 16);
    for (int i = 1; i < Mixer::kGainRampFrames - 1; ++i) {
        ASSERT_LE(out[size_t(i) * 2], out[size_t(i - 1) * 2]) << "frame " << i;
        ASSERT_GT(out[size_t(i) * 2], 0.0625f) << "frame " << i;
    }
    for (int i = Mixer::kGainRampFrames - 1; i < Mixer::kGainRampFrames + 16; ++i)
        ASSERT_EQ(out[size_t(i) * 2], 0.0625f) << "frame " << i;

    // NaN leaves the volume as it was, while a number above 1 is cut to 1.
    m.setGlobalVolume(std::nanf(""));
    EXPECT_EQ(m.globalVolume(), 0.25f);
    m.setGlobalVolume(3.0f);
    EXPECT_EQ(m.globalVolume(), 1.0f);
}

TEST(Mixer, VoiceVolumeGlidesToItsNewValue) {
    Mixer m;
    VoiceId id = m.play(constantClip(0.5f, 4000), 1.0f);
    // A few frames are played first so that the volume changes in the middle of a sound, which is
    // the case that has to glide.
    render(m, 8);
    m.setVolume(id, 0.0f);
    auto out = render(m, Mixer::kGainRampFrames + 4);
    EXPECT_GT(out[0], 0.49f);  // no jump on the first frame
    EXPECT_LT(out[0], 0.5f);
    EXPECT_EQ(out[size_t(Mixer::kGainRampFrames - 1) * 2], 0.0f);
    EXPECT_TRUE(m.isPlaying(id));  // silent is not stopped
}

TEST(Mixer, StopEndsOnlyTheVoiceItNames) {
    Mixer m;
    VoiceId a = m.play(constantClip(0.25f, 1000), 1.0f, 1.0f, true);
    m.stop(a);
    EXPECT_FALSE(m.isPlaying(a));
    // The stopped voice leaves no tail: the very next frames are exact zeros.
    EXPECT_EQ(render(m, 4), std::vector<float>(8, 0.0f));

    // `a`'s slot is reused; the stale id must not reach the new voice.
    VoiceId b = m.play(constantClip(0.25f, 1000), 1.0f, 1.0f, true);
    // The stale id proves nothing unless the new voice really took the same slot, so this is
    // asserted before the calls that follow.
    ASSERT_EQ(b.slot, a.slot);
    ASSERT_NE(b, a);
    m.stop(a);
    m.setVolume(a, 0.0f);
    m.setLoop(a, false);
    // The default id and an id naming slot 9999 must be ignored as quietly as a stale one.
    m.stop(VoiceId{});
    m.stop(VoiceId{9999, 1});
    EXPECT_TRUE(m.isPlaying(b));
    // One frame is enough. Had the stale setVolume reached `b`, the sample would be below 0.25
    // whether the change came at once or as a glide.
    EXPECT_EQ(render(m, 1)[0], 0.25f);

    m.stopAll();
    EXPECT_EQ(m.activeVoices(), 0);
}

TEST(Mixer, OneShotsEndByThemselves) {
    Mixer m;
    m.playOneShot(constantClip(0.5f, 100));
    // Fifty frames at pitch 2 last 25, so this one is over within the first 30 frames, while the
    // other needs all 100.
    m.playOneShot(constantClip(0.25f, 50), 1.0f, 2.0f);
    EXPECT_EQ(m.activeVoices(), 2);
    auto out = render(m, 30);
    EXPECT_EQ(out[0], 0.75f);
    EXPECT_EQ(m.activeVoices(), 1);
    render(m, 70);
    EXPECT_EQ(m.activeVoices(), 0);
}

TEST(Mixer, FullMixerStealsTheOldestOneShotFirst) {
    Mixer m;
    // Nothing is rendered in this test, so no voice can run out by itself, and a voice that goes
    // missing was stolen.
    ClipPtr clip = constantClip(0.001f, 10000);
    m.playOneShot(clip);  // the oldest one-shot
    VoiceId olderNonLooping = m.play(clip);
    std::vector<VoiceId> ids;
    // The one-shot, the plain voice, kMaxVoices - 3 loops and the one-shot after them fill the
    // mixer exactly.
    for (int i = 2; i < Mixer::kMaxVoices - 1; ++i) ids.push_back(m.play(clip, 1.0f, 1.0f, true));
    m.playOneShot(clip);
    ASSERT_EQ(m.activeVoices(), Mixer::kMaxVoices);

    // Two new voices take the two one-shots; only then the oldest voice that does not loop.
    VoiceId first = m.play(clip);
    VoiceId second = m.play(clip);
    EXPECT_TRUE(first && second);
    EXPECT_TRUE(m.isPlaying(olderNonLooping));
    // With both one-shots gone, three voices do not loop: `olderNonLooping`, `first` and `second`.
    // The oldest of them has to go, and no loop may.
    VoiceId third = m.play(clip);
    EXPECT_TRUE(third);
    EXPECT_FALSE(m.isPlaying(olderNonLooping));
    for (VoiceId id : ids) ASSERT_TRUE(m.isPlaying(id));
    EXPECT_EQ(m.activeVoices(), Mixer::kMaxVoices);
}

TEST(Mixer, RefusesWhenEveryVoiceLoopsOrTheClipCannotPlay) {
    Mixer m;
    ClipPtr clip = constantClip(0.001f, 100);
    // Looping voices are not stolen, so a mixer full of them has no room: `play` returns an id
    // that tests false, and a one-shot is dropped.
    for (int i = 0; i < Mixer::kMaxVoices; ++i) ASSERT_TRUE(m.play(clip, 1.0f, 1.0f, true));
    EXPECT_FALSE(m.play(clip));
    m.playOneShot(clip);
    EXPECT_EQ(m.activeVoices(), Mixer::kMaxVoices);

    // An empty mixer has voices to spare, so these refusals can come only from the clip: null, no
    // samples, three channels, or a rate of zero.
    Mixer fresh;
    EXPECT_FALSE(fresh.play(nullptr));
    EXPECT_FALSE(fresh.play(makeClip({})));
    EXPECT_FALSE(fresh.play(makeClip({0.1f, 0.1f, 0.1f}, 3)));
    EXPECT_FALSE(fresh.play(makeClip({0.1f}, 1, 0)));
    EXPECT_EQ(fresh.activeVoices(), 0);
}

TEST(Mixer, ClampsTheMixToFullScale) {
    Mixer m;
    // The sums are 1.6, 1.6, -1.6 and 0.75. The first three are cut to full scale and the last
    // passes unchanged, so the limit works on each sample and does not turn down the whole mix.
    m.play(makeClip({0.8f, 0.8f, -0.8f, 0.5f}, 2));
    m.play(makeClip({0.8f, 0.8f, -0.8f, 0.25f}, 2));
    auto out = render(m, 2);
    EXPECT_EQ(out, (std::vector<float>{1.0f, 1.0f, -1.0f, 0.75f}));
}

TEST(Mixer, PauseHoldsEveryVoiceWhereItIs) {
    Mixer m;
    VoiceId id = m.play(rampClip(128));
    render(m, 10);
    m.pause(true);
    // 500 frames are more than the 118 the clip has left, so a voice that ran on in silence would
    // have ended by now.
    EXPECT_EQ(render(m, 500), std::vector<float>(1000, 0.0f));
    EXPECT_TRUE(m.isPlaying(id));
    m.pause(false);
    EXPECT_EQ(render(m, 1)[0], 10.0f / 128.0f);
}

TEST(Mixer, MusicLowPassMufflesHighsKeepsLowsAndSparesEffects) {
    struct Case {
        float hz;
        AudioBus bus;
        float minRatio, maxRatio;
    };
    // The bounds are on output level over input level. The effects case has the same 5000 Hz tone
    // as the first, so it shows that the music cutoff stays on its own bus.
    const Case cases[] = {
        {5000, AudioBus::Music, 0.0f, 0.02f},
        {100, AudioBus::Music, 0.95f, 1.02f},
        {5000, AudioBus::Effects, 0.999f, 1.001f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        Mixer m;
        m.setLowPassCutoff(AudioBus::Music, 400);
        m.play(sineClip(c.hz, 0.5f, 0.5f), 1.0f, 1.0f, false, c.bus);
        auto out = render(m, kRate / 2);
        // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2), about 0.354, so a ratio of 1 means
        // unchanged. The 0.4 s measured hold whole cycles of both 100 Hz and 5000 Hz, which keeps
        // the RMS free of a part cycle.
        const float ratio = channelRms(out, 0, kRate / 10) / (0.5f / std::sqrt(2.0f));  // past the settling
        EXPECT_GE(ratio, c.minRatio);
        EXPECT_LE(ratio, c.maxRatio);
    }
}

TEST(Mixer, LowPassStaysStableAtEveryCutoff) {
    const float cutoffs[] = {-5, 0, 10, 37, 400, 10000, 21999, 22000, 1e9f, std::nanf("")};
    std::vector<float> noise(kRate / 4);
    uint32_t x = 12345;
    // The shift keeps the top 24 bits, which a float holds exactly. Dividing by 2^24 and taking
    // away 0.5 gives values from -0.5 up to just under 0.5, the same on each run because the start
    // value is fixed.
    for (float& s : noise) s = static_cast<float>((x = x * 1664525u + 1013904223u) >> 8) / 16777216.0f - 0.5f;
    for (float hz : cutoffs) {
        SCOPED_TRACE(hz);
        Mixer m;
        m.setLowPassCutoff(AudioBus::Music, hz);
        m.play(makeClip(noise), 1.0f, 1.0f, false, AudioBus::Music);
        // A quarter second of noise is rendered for a full second, which leaves the filter three
        // quarters of a second to ring down. The check below reads the last 2000 samples, that is
        // 1000 frames.
        auto out = render(m, kRate);
        for (float s : out) ASSERT_TRUE(std::isfinite(s) && s >= -1.0f && s <= 1.0f);
        // A stable filter rings down once the input ends; an unstable one sticks at full scale.
        EXPECT_LT(peak(out, out.size() - 2000), 1e-3f);
    }
    // Cutoffs out of range are replaced, not refused: 30000 reads back as kLowPassOff and 1 as the
    // floor of 10.
    Mixer m;
    m.setLowPassCutoff(AudioBus::Music, 30000);
    EXPECT_EQ(m.lowPassCutoff(AudioBus::Music), Mixer::kLowPassOff);
    m.setLowPassCutoff(AudioBus::Music, 1);
    EXPECT_EQ(m.lowPassCutoff(AudioBus::Music), 10.0f);
}

// ---- synthesis ----------------------------------------------------------------------

SoundDesc tone(Wave wave, float duration) {
    SoundDesc d;
    d.name = "t";
    d.wave = wave;
    d.frequency = d.frequencyEnd = 440;
    d.duration = duration;
    // The envelope at 48000 frames a second: attack and decay are over at frame 1440 (0.03 s), the
    // level then holds at 0.8 * 0.5 = 0.4, and the release takes the last 0.03 s of the duration.
    d.attack = 0.01f;
    d.decay = 0.02f;
    d.sustain = 0.5f;
    d.release = 0.03f;
    d.volume = 0.8f;
    return d;
}

TEST(Synth, EffectLastsItsDurationRisesAndEndsInSilence) {
    for (Wave w : {Wave::Square, Wave::Sine, Wave::Triangle, Wave::Saw, Wave::Noise}) {
        SCOPED_TRACE(static_cast<int>(w));
        ClipPtr c = synthesize(tone(w, 0.2f));
        ASSERT_EQ(c->frames(), static_cast<int>(0.2f * kRate));
        EXPECT_EQ(c->channels, 1);
        // In a 0.2 s tone the release starts at frame 8160, so samples 2400 to 8000 lie wholly in
        // the sustain. The last 48 samples are the final millisecond.
        const auto& s = c->samples;
        EXPECT_LT(std::fabs(s[0]), 1e-3f);                          // attack starts from nothing
        EXPECT_GT(peak(s, 0, 1440), 0.5f);                           // reaches near full volume
        EXPECT_LE(peak(s, 2400, 8000), 0.8f * 0.5f * 1.15f);         // then sits at the sustain level
        EXPECT_LT(peak(s, s.size() - 48), 0.8f * 0.5f * 0.05f);      // and fades out by the end
        EXPECT_LE(peak(s), 1.0f);
    }
}

TEST(Synth, LayersStartAfterTheirDelayAndExtendTheClip) {
    SoundDesc d = tone(Wave::Sine, 0.1f);
    SoundDesc layer = tone(Wave::Square, 0.1f);
    layer.delay = 0.2f;
    d.layers.push_back(layer);
    ClipPtr c = synthesize(d);
    // The first tone fills frames 0 to 4800, and the layer runs from 9600 (0.2 s) to 14400 (0.3
    // s). The gap between them must be exactly silent. The layer is measured 480 frames in, once
    // its 0.01 s attack is over.
    ASSERT_EQ(c->frames(), static_cast<int>(0.3f * kRate));
    EXPECT_EQ(peak(c->samples, 4800, 9600), 0.0f);
    EXPECT_GT(peak(c->samples, 9600 + 480, 14000), 0.3f);
}

TEST(Synth, SameDescriptionGivesIdenticalSamplesAndTheSeedMatters) {
    SoundDesc d = tone(Wave::Noise, 0.1f);
    d.layers.push_back(tone(Wave::Noise, 0.05f));
    // Two separate calls must agree sample for sample, so the noise may depend only on the
    // description and not on state left by an earlier call.
    EXPECT_EQ(synthesize(d)->samples, synthesize(d)->samples);
    SoundDesc other = d;
    other.seed = 99;
    EXPECT_NE(synthesize(other)->samples, synthesize(d)->samples);
}

TEST(Synth, FrequencyGlidesFromStartToEnd) {
    SoundDesc d = tone(Wave::Sine, 0.5f);
    d.frequency = 2000;
    d.frequencyEnd = 500;
    ClipPtr c = synthesize(d);
    // The glide is exponential: the first 50 ms average about 1867 Hz, the last about 536 Hz.
    const int early = zeroCrossings(c->samples, 0, 2400);
    // Each window is 2400 samples, or 50 ms, so one crossing more or less moves the estimate by 10
    // Hz. The tolerances of 40 and 25 Hz allow for a few crossings.
    const int late = zeroCrossings(c->samples, c->samples.size() - 2400, c->samples.size());
    EXPECT_NEAR(early / 0.05f / 2.0f, 1867.0f, 40.0f);
    EXPECT_NEAR(late / 0.05f / 2.0f, 536.0f, 25.0f);
}

TEST(Synth, NoteNames) {
    // Octaves begin at C and C4 is 60, so B0 is 12 + 11 = 23 and Bb2 is 36 + 10 = 46. Letters may
    // be lower case. A missing octave, a second octave digit or trailing text gives -1.
    const std::pair<const char*, int> cases[] = {{"C4", 60}, {"A4", 69}, {"F#4", 66}, {"Bb2", 46}, {"c3", 48},
                                                 {"B0", 23}, {"H4", -1}, {"C", -1},   {"C10", -1}, {"C#", -1},
                                                 {"", -1},   {"A4x", -1}};
    for (auto [name, midi] : cases) EXPECT_EQ(midiFromNoteName(name), midi) << name;
}

// Goes through parseMusic rather than filling in a MusicDesc, so the tests use patterns and
// defaults as a file would give them. Only Sine is told apart: any other wave passed in becomes
// noise.
MusicDesc oneTrackMusic(const std::string& notes, Wave wave = Wave::Sine) {
    MusicDesc m;
    std::vector<std::string> errors;
    // The extra braces around the track matter: the JSON library makes an object of a list of
    // string-keyed pairs and an array of other lists, so `tracks` becomes an array of one object.
    nlohmann::json j = {{"name", "m"},
                        {"bpm", 120},
                        {"bars", 1},
                        {"tracks", {{{"wave", wave == Wave::Sine ? "sine" : "noise"}, {"notes", notes},
                                     {"volume", 0.5}, {"decay", 0.05}, {"sustain", 0.2}, {"release", 0.02}}}}};
    // EXPECT, not ASSERT, because googletest's ASSERT macros return without a value and cannot be
    // used in a function that returns one.
    EXPECT_TRUE(parseMusic(j, "test", "", m, errors));
    EXPECT_EQ(errors, std::vector<std::string>{});
    return m;
}

TEST(Music, LoopLastsItsBarsAndPlaysTheNotesPitch) {
    // One bar of 4/4 at 120 bpm is 2 s; sixteen steps, one note held throughout.
    ClipPtr c = synthesize(oneTrackMusic("A4 - - - - - - - - - - - - - - -"));
    ASSERT_EQ(c->frames(), 2 * kRate);
    // Half a second from the middle of the held note, away from its attack. 440 Hz gives about 440
    // crossings here, so the tolerance is about three crossings.
    const int crossings = zeroCrossings(c->samples, kRate / 2, kRate / 2 + kRate / 2);
    EXPECT_NEAR(crossings / 0.5f / 2.0f, 440.0f, 3.0f);

    ClipPtr rests = synthesize(oneTrackMusic(". . . ."));
    EXPECT_EQ(peak(rests->samples), 0.0f);
}

TEST(Music, ShortPatternRepeatsToFillTheLoopAndTailsWrap) {
    // A one-beat pattern with its hit on the last step: four hits, 0.375 s into each beat.
    MusicDesc m = oneTrackMusic(". . . A4", Wave::Noise);
    m.tracks[0].sustain = 1.0f;
    m.tracks[0].release = 0.2f;
    ClipPtr c = synthesize(m);
    // A beat is 24000 frames and the fourth of its four steps starts at 18000, which is 0.375 s.
    const size_t beat = kRate / 2, hit = kRate * 3 / 8;
    for (size_t b = 0; b < 4; ++b) EXPECT_GT(peak(c->samples, b * beat + hit, b * beat + hit + 2000), 0.2f) << "beat " << b;
    // The last hit's release runs past the loop's end and so sounds at its very start.
    EXPECT_GT(peak(c->samples, 0, kRate / 10), 0.1f);
    // Without a release the last hit stops at the loop's end, and the start must be exactly
    // silent. This shows that the sound found there above was the wrapped tail.
    m.tracks[0].release = 0.0f;
    EXPECT_EQ(peak(synthesize(m)->samples, 0, hit), 0.0f);
}

TEST(Music, PannedTrackMakesAStereoLoop) {
    MusicDesc m = oneTrackMusic("A4 - - -");
    m.tracks[0].pan = -1.0f;
    ClipPtr c = synthesize(m);
    // Panning makes the clip stereo, so samples have to be read in pairs from here on.
    ASSERT_EQ(c->channels, 2);
    float left = 0, right = 0;
    for (int i = 0; i < c->frames(); ++i) {
        left = std::max(left, std::fabs(c->samples[size_t(i) * 2]));
        right = std::max(right, std::fabs(c->samples[size_t(i) * 2 + 1]));
    }
    EXPECT_GT(left, 0.3f);
    EXPECT_EQ(right, 0.0f);
}

// ---- reading descriptions ------------------------------------------------------------

const char* kGoodSound = R"({"name": "good", "wave": "sine", "frequency": 440, "duration": 0.05})";

TEST(SoundText, BadDescriptionsAreReportedWithFileAndPathAndSkipped) {
    struct Case {
        std::string text;  // the file; a good sound always comes first
        std::string error;
    };
    // The good sound takes index 0, so the faulty entry that each case adds is reported under
    // /sounds/1.
    const std::string head = std::string(R"({"sounds": [)") + kGoodSound + ", ";
    const std::string music = std::string(R"({"sounds": [)") + kGoodSound + R"(], "music": [{"name": "m", "bpm": 120, "bars": 1, "tracks": [)";
    // Two of the messages rest on arithmetic: 64 bars of 4 beats at 20 bpm last 256 * 3 = 768 s,
    // and 3 steps do not divide the 16 in one bar. In the nesting case the innermost layer is
    // empty, yet only its depth is reported.
    const Case cases[] = {
        {head + R"({"name": "s", "wave": "squre", "frequency": 440, "duration": 0.1}]})",
         "sfx.json: /sounds/1/wave: unknown wave \"squre\""},
        {head + R"({"name": "s", "wave": "sine", "duration": 0.1}]})", "sfx.json: /sounds/1/frequency: missing"},
        {head + R"({"name": "s", "wave": "sine", "frequency": -5, "duration": 0.1}]})",
         "sfx.json: /sounds/1/frequency: must be greater than 0 and at most 24000, got -5"},
        {head + R"({"name": "s", "wave": "sine", "frequency": 440, "duration": "long"}]})",
         "sfx.json: /sounds/1/duration: must be a number"},
        {head + R"({"name": "s", "wave": "sine", "frequency": 440, "duration": 0.1, "volumee": 1}]})",
         "sfx.json: /sounds/1/volumee: unknown field"},
        {head + R"({"wave": "sine", "frequency": 440, "duration": 0.1}]})", "sfx.json: /sounds/1/name: missing"},
        {head + R"({"name": "s", "wave": "sine", "frequency": 440, "duration": 0.1, "layers": [{"wave": 3, "frequency": 100, "duration": 0.1}]}]})",
         "sfx.json: /sounds/1/layers/0/wave: must be a string"},
        {head + R"({"name": "s", "wave": "sine", "frequency": 440, "duration": 0.1, "layers": [{"wave": "sine", "frequency": 1, "duration": 0.1, "layers": [{"wave": "sine", "frequency": 1, "duration": 0.1, "layers": [{}]}]}]}]})",
         "sfx.json: /sounds/1/layers/0/layers/0/layers: layers nest too deep"},
        {head + R"({"name": "good", "wave": "sine", "frequency": 440, "duration": 0.1}]})",
         "sfx.json: /sounds/1/name: \"good\" is already defined"},
        {head + R"(7]})", "sfx.json: /sounds/1: must be an object"},
        {music + R"({"wave": "sine", "notes": "A4 H4 . ."}]}]})",
         "sfx.json: /music/0/tracks/0/notes: token 2 \"H4\" is not a note"},
        {music + R"({"wave": "sine", "notes": ["A4 . . .", "X . . ."]}]}]})",
         "sfx.json: /music/0/tracks/0/notes/1: token 1 \"X\" is not a note"},
        {music + R"({"wave": "sine", "notes": "A4 . ."}]}]})",
         "sfx.json: /music/0/tracks/0/notes: has 3 steps, which do not repeat a whole number of times in the loop's 16"},
        {music + R"({"wave": "sine"}]}]})", "sfx.json: /music/0/tracks/0/notes: missing"},
        {std::string(R"({"sounds": [)") + kGoodSound + R"(], "music": [{"name": "m", "bpm": 20, "bars": 64, "tracks": [{"wave": "sine", "notes": "A4"}]}]})",
         "sfx.json: /music/0/bars: the loop would last 768 s; at most 120"},
        {std::string(R"({"sounds": [)") + kGoodSound + R"(], "sfx": []})", "sfx.json: /sfx: unknown field"},
        {std::string(R"({"sounds": [)") + kGoodSound + R"(], "music": {}})", "sfx.json: /music: must be a list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        SoundLibrary lib;
        std::vector<std::string> errors;
        loadSoundText(c.text, "content/audio/sfx.json", lib, errors);
        // One mistake must give one message, with no follow-on errors. The ASSERT also guards the
        // uses of errors[0] below.
        ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors[0]);
        // rfind with position 0 is a test for a prefix: the message must begin with the full path
        // as it was passed in.
        EXPECT_EQ(errors[0].rfind("content/audio/sfx.json: ", 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
        EXPECT_EQ(lib.count("good"), 1u);  // the good one still loads
        // The faulty entries are named "s" or "m", and neither may reach the library half read.
        EXPECT_EQ(lib.count("s") + lib.count("m"), 0u);
    }
}

TEST(SoundText, FilesThatAreNotDescriptionListsAreReported) {
    // Text that parses but is not an object is treated like text that does not parse: one message
    // and no entries.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"sounds": [ )", "x.json: parse error at line 1"},
        {"[1, 2]", "x.json: must be an object"},
        {"", "x.json: parse error"},
    };
    for (const auto& [text, error] : cases) {
        SoundLibrary lib;
        std::vector<std::string> errors;
        loadSoundText(text, "x.json", lib, errors);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(error), std::string::npos) << errors[0];
        EXPECT_TRUE(lib.empty());
    }
    // Comments are allowed, as in every content file.
    SoundLibrary lib;
    std::vector<std::string> errors;
    loadSoundText(std::string("// effects\n{\"sounds\": [") + kGoodSound + "]}", "x.json", lib, errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(lib.count("good"), 1u);
}

// Gives each test a folder of its own, named after the test, so tests that run side by side do not
// see each other's files.
class SoundFolder : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::path(::testing::TempDir()) /
               ("vorsilt_audio_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what a run that ended before TearDown may have left, since a stray file would
        // change the counts.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // The stream is a temporary, so the file is closed by the end of the statement and complete
    // before the loader reads it.
    void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
    std::filesystem::path dir_;
};

TEST_F(SoundFolder, ReadsEveryJsonFileAndKeepsGoingPastABrokenOne) {
    write("a.json", std::string(R"({"sounds": [)") + kGoodSound + "]}");
    write("b.json", R"({"sounds": [{"name": "b", )");
    write("c.json", R"({"music": [{"name": "tune", "bpm": 120, "bars": 1, "tracks": [{"wave": "sine", "notes": "A4"}]}]})");
    // This would not parse as JSON, so the single error expected below also shows that files of
    // other kinds are passed over.
    write("notes.txt", "not a description");
    std::vector<std::string> errors;
    SoundLibrary lib = loadSoundLibrary(dir_.string(), errors);
    ASSERT_EQ(errors.size(), 1u);
    // The message has the path with forward slashes on each platform, hence generic_string.
    EXPECT_EQ(errors[0].rfind((dir_ / "b.json").generic_string() + ": parse error", 0), 0u) << errors[0];
    EXPECT_EQ(lib.size(), 2u);
    ASSERT_TRUE(lib.count("good") && lib.count("tune"));
    EXPECT_FLOAT_EQ(lib["tune"]->length(), 2.0f);
}

TEST_F(SoundFolder, MissingFolderIsAnError) {
    std::vector<std::string> errors;
    // A missing folder gives an empty library and a message, not an exception.
    EXPECT_TRUE(loadSoundLibrary((dir_ / "nope").string(), errors).empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("nope: no such folder"), std::string::npos) << errors[0];
}

TEST(SoundLibrary, ShippedSoundsLoadCleanlyAndAreUsable) {
    std::vector<std::string> errors;
    // Reads the real content folder under the source directory, so an edit to a sound file can
    // fail this test with no change in code.
    SoundLibrary lib = loadSoundLibrary(std::string(VORSILT_SOURCE_DIR) + "/content/audio", errors);
    EXPECT_EQ(errors, std::vector<std::string>{});
    for (const char* name :
         {"shoot", "enemyhit", "explosion", "pickup", "diamond", "hurt", "death", "button", "voidrush", "music"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(lib.count(name), 1u);
        const AudioClip& c = *lib[name];
        EXPECT_EQ(c.name, name);
        EXPECT_GT(peak(c.samples), 0.05f);
        EXPECT_LE(peak(c.samples), 1.0f);
    }
    for (const auto& [name, clip] : lib) {
        // Only the name "music" is exempt. Any other loop added to the folder would be held to the
        // limits for effects: at most 2 s long, with a quiet end.
        if (name == "music") continue;
        SCOPED_TRACE(name);
        EXPECT_LE(clip->length(), 2.0f);
        EXPECT_LT(peak(clip->samples, clip->samples.size() - 24), 0.02f);  // effects end quietly
    }
    // Eight bars of four beats at an arcade tempo.
    const AudioClip& music = *lib["music"];
    // Eight bars are 32 beats, so lengths between 8 and 40 s allow tempos from 240 down to 48 bpm.
    EXPECT_GT(music.length(), 8.0f);
    EXPECT_LT(music.length(), 40.0f);
}

}  // namespace

// The effects switch silences one bus: the music beside it sounds on at its own level.
TEST(Mixer, BusVolumeSilencesOneBusAndLeavesTheOther) {
    Mixer m;
    m.setBusVolume(AudioBus::Effects, 0.0f);
    // The clips have to outlast all the renders in this test, glide included, or the last check
    // would hear a voice that had already ended.
    m.play(constantClip(0.5f, 4000), 1.0f, 1.0f, false, AudioBus::Effects);
    auto out = render(m, 16);
    EXPECT_EQ(out[0], 0.0f);
    m.play(constantClip(0.25f, 4000), 1.0f, 1.0f, false, AudioBus::Music);
    // The effect still plays at volume 0 and adds nothing, so the sum is the music's 0.25 alone.
    out = render(m, 16);
    EXPECT_EQ(out[0], 0.25f);
    EXPECT_EQ(m.busVolume(AudioBus::Music), 1.0f);
    m.setBusVolume(AudioBus::Effects, std::nanf(""));
    EXPECT_EQ(m.busVolume(AudioBus::Effects), 0.0f);
    m.setBusVolume(AudioBus::Effects, 1.0f);  // glides back while it sounds
    // The effect comes back from 0 to 0.5 beside the music's 0.25. The first frame therefore lies
    // between 0.25 and 0.75, and a frame past the ramp is exactly 0.75.
    out = render(m, Mixer::kGainRampFrames + 4);
    EXPECT_GT(out[0], 0.25f);
    EXPECT_LT(out[0], 0.75f);
    EXPECT_EQ(out[size_t(Mixer::kGainRampFrames + 2) * 2], 0.75f);
}

}  // namespace engine
