// `vorsilt replay FILE`: plays a replay again headless and says whether it reproduces
// the run it recorded.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "app/cli.h"
#include "game.h"
#include "platform/replay.h"
#include "run/run_replays.h"

namespace vorsilt::cli {

namespace {

// Builds the object that replay prints, in insertion order: what identifies the recording, then
// the outcome figures, the kills and the verdict. Outcome names become top-level keys, so one
// equal to an earlier key such as seed would overwrite it.
nlohmann::ordered_json runLine(const std::string& file, const engine::Replay& recorded,
                               const replays::Verdict& verdict) {
    nlohmann::ordered_json line;
    line["replay"] = file;
    line["seed"] = recorded.seed;
    line["ship"] = recorded.ship;
    if (!recorded.daily.empty()) line["daily"] = recorded.daily;
    line["frames"] = recorded.frameCount();
    line["seconds"] = recorded.seconds();
    line["ended"] = recorded.ended;
    // On a refusal the figures are the recorded ones; otherwise they come from the replayed run,
    // so a differing verdict shows what happened this time.
    const engine::Replay& shown = verdict.kind == replays::Verdict::Refused ? recorded : verdict.replayed;
    nlohmann::ordered_json kills = nlohmann::ordered_json::object();
    for (const auto& f : shown.outcome) {
        // The prefix is six characters long: a figure named kills.drone becomes drone inside the
        // kills object.
        if (f.name.starts_with("kills.")) kills[f.name.substr(6)] = f.value;
        else line[f.name] = f.value;
    }
    line["kills"] = std::move(kills);
    line["reproduced"] = verdict.reproduced();
    if (!verdict.reproduced()) line[verdict.kind == replays::Verdict::Refused ? "refused" : "differs"] = verdict.message;
    return line;
}

}  // namespace

int replay(const Args& a) {
    if (a.positional.size() != 1) return badUsage("replay", "which replay? (name its FILE)");
    const std::string file = a.positional[0];
    engine::Replay recorded;
    std::string error;
    if (!engine::readReplayFile(file, recorded, error)) {
        std::fprintf(stderr, "vorsilt replay: %s\n", error.c_str());
        return 1;
    }
    const replays::Verdict verdict = replays::verify(recorded, a.get("--content", defaultContentDir()));
    const nlohmann::ordered_json line = runLine(file, recorded, verdict);
    // The JSON goes to stdout for every verdict, refusals included, while the sentence about it
    // goes to stderr, so stdout stays parseable.
    if (a.has("--json")) {
        std::printf("%s\n", line.dump().c_str());
    } else {
        std::printf("%s\n", line.dump(2).c_str());
    }
    // The viewer's poll reads these exit codes too: 0 marks a board entry verified, 3 means it
    // differs, 4 refused, and other codes count as unreadable. Change them on both sides together.
    switch (verdict.kind) {
        case replays::Verdict::Reproduced:
            std::fprintf(stderr, "vorsilt replay: reproduced (%llu frames)\n",
                         static_cast<unsigned long long>(recorded.frameCount()));
            return 0;
        case replays::Verdict::Differs:
            std::fprintf(stderr, "vorsilt replay: does not reproduce the recorded run: %s\n", verdict.message.c_str());
            return 3;
        case replays::Verdict::Refused: break;
    }
    std::fprintf(stderr, "vorsilt replay: refused: %s\n", verdict.message.c_str());
    return 4;
}

}  // namespace vorsilt::cli
