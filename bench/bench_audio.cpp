// The mixer under a busy run's load, and the start-up cost of synthesising every sound.
//
// Results (RelWithDebInfo, g++ 12, one core of the development machine, median of 5):
//   BM_MixerRender/1          2.8 us per 512-frame block (10.7 ms of audio)
//   BM_MixerRender/16          22 us
//   BM_MixerRender/64          81 us   (a full mixer: about 0.8% of one core)
//   BM_MixerRenderMuffled/64   81 us   (music bus low-passed at 400 Hz)
//   BM_SynthesizeLibrary       37 ms   (all 22 clips of content/audio; the music loop is ~30 ms)
//   BM_LoadSharedLibrary      0.26 ms  (24 clips, each made once a process and shared: every
//                                       world after the first; Release, one core, 17 ms to make)
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/synth.h"

namespace {

using namespace engine;

constexpr int kBlockFrames = 512;  // a typical device callback

ClipPtr benchClip(float seconds, float hz) {
    SoundDesc d;
    d.name = "bench";
    d.wave = Wave::Saw;
    d.frequency = hz;
    d.frequencyEnd = hz * 0.5f;
    d.duration = seconds;
    return synthesize(d);
}

// `voices` looping voices at uneven pitches (so positions are fractional), a third on the
// music bus; optionally the music bus muffled as in the pause screen.
void mixScenario(benchmark::State& state, bool muffled) {
    Mixer mixer;
    const int voices = static_cast<int>(state.range(0));
    ClipPtr clip = benchClip(0.5f, 660.0f);
    for (int i = 0; i < voices; ++i)
        mixer.play(clip, 0.2f, 0.75f + 0.01f * static_cast<float>(i), true, i % 3 == 0 ? AudioBus::Music : AudioBus::Effects);
    if (muffled) mixer.setLowPassCutoff(AudioBus::Music, 400.0f);
    std::vector<float> out(kBlockFrames * 2);
    for (auto _ : state) {
        mixer.render(out.data(), kBlockFrames);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlockFrames);
}

void BM_MixerRender(benchmark::State& state) { mixScenario(state, false); }
void BM_MixerRenderMuffled(benchmark::State& state) { mixScenario(state, true); }
BENCHMARK(BM_MixerRender)->Arg(1)->Arg(16)->Arg(Mixer::kMaxVoices);
BENCHMARK(BM_MixerRenderMuffled)->Arg(Mixer::kMaxVoices);

// Making every shipped sound from its description (what the first world of a process pays).
void BM_SynthesizeLibrary(benchmark::State& state) {
    std::vector<std::pair<std::string, std::string>> files;  // name, text
    for (const auto& e : std::filesystem::directory_iterator(std::string(VORSILT_SOURCE_DIR) + "/content/audio"))
        if (e.path().extension() == ".json") {
            std::ifstream in(e.path());
            files.emplace_back(e.path().string(), std::string(std::istreambuf_iterator<char>(in), {}));
        }
    size_t clips = 0;
    for (auto _ : state) {
        std::vector<std::string> errors;
        SoundLibrary lib;
        for (const auto& [name, text] : files) loadSoundText(text, name, lib, errors);
        clips = lib.size();
        benchmark::DoNotOptimize(lib);
    }
    state.counters["clips"] = static_cast<double>(clips);
}
BENCHMARK(BM_SynthesizeLibrary)->Unit(benchmark::kMillisecond);

// The content folder's sounds as every later world of the process loads them: shared.
void BM_LoadSharedLibrary(benchmark::State& state) {
    const std::string dir = std::string(VORSILT_SOURCE_DIR) + "/content/audio";
    size_t clips = 0;
    for (auto _ : state) {
        std::vector<std::string> errors;
        SoundLibrary lib = loadSoundLibrary(dir, errors);
        clips = lib.size();
        benchmark::DoNotOptimize(lib);
    }
    state.counters["clips"] = static_cast<double>(clips);
}
BENCHMARK(BM_LoadSharedLibrary)->Unit(benchmark::kMillisecond);

}  // namespace
