// The shipped menu's frame with each workshop tab open, against the title screen, so the
// tabs' own per-frame work (labels, marks, panel looks) shows as the difference.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "game.h"
#include "platform/content.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "platform/store.h"

namespace {

void menuFrame(benchmark::State& state, const char* panel) {
    engine::resetSharedState();
    engine::LogCapture quiet;
    engine::World world;
    engine::Content content;
    std::vector<std::string> errors;
    if (!vorsilt::loadGameContent(world, content, vorsilt::defaultContentDir(), errors)) {
        state.SkipWithError(errors.empty() ? "content" : errors.front().c_str());
        return;
    }
    world.store().setInt("currency", 700);
    world.store().setString("menuPanel", panel);
    world.loadScene("sc_Menu");
    world.frames(10, 1.0 / 60);
    for (auto _ : state) world.frame(1.0 / 60);
}

void BM_MenuFrame_Title(benchmark::State& s) { menuFrame(s, "Title"); }
void BM_MenuFrame_Ships(benchmark::State& s) { menuFrame(s, "Shop"); }
void BM_MenuFrame_Upgrades(benchmark::State& s) { menuFrame(s, "Upgrades"); }

BENCHMARK(BM_MenuFrame_Title)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MenuFrame_Ships)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MenuFrame_Upgrades)->Unit(benchmark::kMicrosecond);

}  // namespace
