// Replays: how many bytes a minute of play takes, and how fast a replay plays again
// headless as a multiple of real time: as `vorsilt replay` and a score server do it
// (loading the content into a fresh world each time), and the frames alone. The runs are the dodging bot's,
// seed 1, recorded through the menu as the simulator plays them; the bot moves its finger
// every frame, as a player's drag does.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "game.h"
#include "platform/content.h"
#include "platform/log.h"
#include "platform/replay_recorder.h"
#include "platform/scene.h"
#include "replay_check.h"
#include "run/sim_driver.h"
#include "sim_world.h"

namespace {

constexpr int kRuns = 10;

const std::vector<engine::Replay>& recordedRuns() {
    static const std::vector<engine::Replay> runs = [] {
        std::vector<engine::Replay> out;
        bench::SimWorld sim("default");
        engine::World& world = sim.world;
        auto& driver = sim.driver;
        auto* recorder = world.system<engine::ReplayRecorder>();
        if (!sim.error.empty() || !recorder) return out;
        for (int run = 0; run < kRuns; ++run) {
            const long long before = recorder->runsRecorded();
            driver->beginRun(world, run);
            for (long long n = 0; n < 60 * 600 && !driver->runOver(world); ++n) world.frame(1.0 / 60);
            recorder->endRun();
            if (recorder->runsRecorded() > before) out.push_back(recorder->replay());
            sim.quiet.clear();
        }
        return out;
    }();
    return runs;
}

bool skipWithoutRuns(benchmark::State& state, const std::vector<engine::Replay>& runs) {
    if (!runs.empty()) return false;
    state.SkipWithError("no runs recorded");
    return true;
}

void BM_ReplayBytesPerMinute(benchmark::State& state) {
    const auto& runs = recordedRuns();
    if (skipWithoutRuns(state, runs)) return;
    double bytes = 0, minutes = 0;
    for (auto _ : state) {
        bytes = minutes = 0;
        for (const engine::Replay& r : runs) {
            const std::string file = engine::encodeReplay(r);
            benchmark::DoNotOptimize(file.data());
            bytes += static_cast<double>(file.size());
            minutes += r.seconds() / 60;
        }
    }
    state.counters["bytes_per_minute"] = bytes / minutes;
    state.counters["bytes_per_run"] = bytes / static_cast<double>(runs.size());
    state.counters["seconds_per_run"] = minutes * 60 / static_cast<double>(runs.size());
}
BENCHMARK(BM_ReplayBytesPerMinute)->Unit(benchmark::kMillisecond)->Iterations(3);

// Reading the recorded runs back, as every check does before it plays a frame.
void BM_ReplayDecode(benchmark::State& state) {
    const auto& runs = recordedRuns();
    if (skipWithoutRuns(state, runs)) return;
    std::vector<std::string> files;
    double bytes = 0;
    for (const engine::Replay& r : runs) {
        files.push_back(engine::encodeReplay(r));
        bytes += static_cast<double>(files.back().size());
    }
    engine::Replay out;
    std::string error;
    for (auto _ : state)
        for (const std::string& file : files) benchmark::DoNotOptimize(engine::decodeReplay(file, out, error));
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_ReplayDecode)->Unit(benchmark::kMicrosecond);

void BM_ReplayResimulation(benchmark::State& state) {
    const auto& runs = recordedRuns();
    if (skipWithoutRuns(state, runs)) return;
    double played = 0;
    size_t next = 0, reproduced = 0, checked = 0;
    for (auto _ : state) {
        const engine::Replay& r = runs[next++ % runs.size()];
        const vorsilt::replays::Verdict v = vorsilt::replays::verify(r, vorsilt::defaultContentDir());
        reproduced += v.reproduced();
        ++checked;
        played += r.seconds();
    }
    state.counters["times_real_time"] = benchmark::Counter(played, benchmark::Counter::kIsRate);
    state.counters["reproduced_share"] = static_cast<double>(reproduced) / static_cast<double>(checked);
}
BENCHMARK(BM_ReplayResimulation)->Unit(benchmark::kMillisecond)->Iterations(kRuns);

// The whole answer as `vorsilt replay FILE` and a score server get it: the file read and
// its limits checked, the claims checked against the rules, the content loaded into a
// fresh world, every frame played within the budget, the figures compared.
void BM_ReplayCheckFile(benchmark::State& state) {
    const auto& runs = recordedRuns();
    if (skipWithoutRuns(state, runs)) return;
    const std::string dir = std::filesystem::temp_directory_path() / "vorsilt-bench-replays";
    std::vector<std::string> files;
    for (size_t i = 0; i < runs.size(); ++i) {
        std::string error;
        files.push_back(dir + "/run-" + std::to_string(i) + ".vrpl");
        if (!engine::writeReplayFile(files.back(), runs[i], error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    double played = 0;
    size_t next = 0, reproduced = 0, checked = 0;
    for (auto _ : state) {
        const size_t i = next++ % runs.size();
        const vorsilt::replays::Verdict v = vorsilt::replays::check(files[i], vorsilt::defaultContentDir());
        reproduced += v.reproduced();
        ++checked;
        played += runs[i].seconds();
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    state.counters["times_real_time"] = benchmark::Counter(played, benchmark::Counter::kIsRate);
    state.counters["reproduced_share"] = static_cast<double>(reproduced) / static_cast<double>(checked);
}
BENCHMARK(BM_ReplayCheckFile)->Unit(benchmark::kMillisecond)->Iterations(kRuns);

// What recording costs a frame ten minutes into a run at real-clock frame times (every
// step its own): it must not grow with the run.
void BM_ReplayRecorderFrameAtMinuteTen(benchmark::State& state) {
    engine::LogCapture quiet;
    engine::World world;
    engine::Content content;
    std::vector<std::string> errors;
    auto* recorder = world.system<engine::ReplayRecorder>();
    if (!vorsilt::loadGameContent(world, content, vorsilt::defaultContentDir(), errors) || !recorder) {
        state.SkipWithError("no content");
        return;
    }
    world.loadScene("sc_Game");
    world.frame(0);
    if (!recorder->recording()) {
        state.SkipWithError("the run is not recorded");
        return;
    }
    long long frame = 0;
    auto dt = [&frame] { return 1.0 / 60 + 1e-7 * static_cast<double>(frame++ % 1000); };
    for (int i = 0; i < 60 * 600; ++i) recorder->frameStarted(world, dt());
    for (auto _ : state) recorder->frameStarted(world, dt());
    state.counters["frames_recorded"] = static_cast<double>(recorder->replay().frameCount());
}
BENCHMARK(BM_ReplayRecorderFrameAtMinuteTen)->Unit(benchmark::kNanosecond)->Iterations(20000);

// The same without loading the content: only the recorded frames played again.
void BM_ReplayPlaybackOnly(benchmark::State& state) {
    const auto& runs = recordedRuns();
    if (skipWithoutRuns(state, runs)) return;
    double played = 0;
    size_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        engine::LogCapture quiet;
        auto world = std::make_unique<engine::World>();
        engine::Content content;
        std::vector<std::string> errors;
        vorsilt::loadGameContent(*world, content, vorsilt::defaultContentDir(), errors);
        const engine::Replay& r = runs[next++ % runs.size()];
        state.ResumeTiming();
        {
            engine::ReplayPlayer player(*world, r);
            benchmark::DoNotOptimize(player.finish().worldHash);
        }
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
        played += r.seconds();
    }
    state.counters["times_real_time"] = benchmark::Counter(played, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReplayPlaybackOnly)->Unit(benchmark::kMillisecond)->Iterations(kRuns);

}  // namespace
