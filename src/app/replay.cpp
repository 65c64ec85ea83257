// `vorsilt replay FILE`: plays a replay again headless and says whether it reproduces
// the run it recorded, and (given the claims a board shows beside it) whether it
// certifies them. Every file gets one answer: reproduced, differs (and what), refused
// (another game version or other content) or damaged, as a line and an exit code.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "app/cli.h"
#include "game.h"
#include "platform/replay.h"
#include "replay_check.h"

namespace vorsilt::cli {

namespace {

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
    const bool played = verdict.kind == replays::Verdict::Reproduced || !verdict.replayed.outcome.empty();
    const engine::Replay& shown = played ? verdict.replayed : recorded;
    nlohmann::ordered_json kills = nlohmann::ordered_json::object();
    for (const auto& f : shown.outcome) {
        if (f.name.starts_with("kills.")) kills[f.name.substr(6)] = f.value;
        else line[f.name] = f.value;
    }
    line["kills"] = std::move(kills);
    line["reproduced"] = verdict.reproduced();
    if (!verdict.reproduced()) line[replays::verdictName(verdict.kind)] = verdict.message;
    line["verdict"] = replays::verdictName(verdict.kind);
    return line;
}

// What the caller says the replay shows (a board entry's score, ship and mode), if anything.
bool readClaims(const Args& a, replays::BoardEntry& claim, bool& given, std::string& error) {
    given = a.has("--claim-score") || a.has("--claim-ship") || a.has("--claim-daily");
    if (!given) return true;
    if (!a.has("--claim-score") || !a.has("--claim-ship") || !a.has("--claim-daily")) {
        error = "--claim-score, --claim-ship and --claim-daily go together";
        return false;
    }
    long long score = 0;
    if (!toInt(a.get("--claim-score"), score)) {
        error = "--claim-score takes a whole number";
        return false;
    }
    claim.score = score;
    claim.ship = a.get("--claim-ship");
    const std::string daily = a.get("--claim-daily");
    claim.daily = daily == replays::kOrdinaryRun ? std::string() : daily;
    return true;
}

}  // namespace

int replay(const Args& a) {
    if (a.positional.size() != 1) return badUsage("replay", "which replay? (name its FILE)");
    const std::string file = a.positional[0];
    replays::BoardEntry claim;
    bool claimed = false;
    std::string error;
    if (!readClaims(a, claim, claimed, error)) return badUsage("replay", error);
    // Names and messages may hold anything a file held: shown, never thrown over.
    auto print = [&a](const nlohmann::ordered_json& line) {
        const auto replace = nlohmann::ordered_json::error_handler_t::replace;
        std::printf("%s\n", (a.has("--json") ? line.dump(-1, ' ', false, replace) : line.dump(2, ' ', false, replace)).c_str());
    };
    engine::Replay recorded;
    replays::Verdict verdict;
    if (!engine::readReplayFile(file, recorded, verdict.message)) {
        verdict.kind = replays::Verdict::Damaged;
        nlohmann::ordered_json line;
        line["replay"] = file;
        line["reproduced"] = false;
        line["damaged"] = verdict.message;
        line["verdict"] = replays::verdictName(verdict.kind);
        print(line);
    } else {
        verdict = replays::verify(recorded, a.get("--content", defaultContentDir()));
        if (verdict.reproduced() && claimed) {
            const std::string mismatch = replays::claimMismatch(claim, verdict.certified);
            if (!mismatch.empty()) {
                verdict.kind = replays::Verdict::Differs;
                verdict.message = mismatch;
            }
        }
        print(runLine(file, recorded, verdict));
    }
    const std::string& message = verdict.message;
    switch (verdict.kind) {
        case replays::Verdict::Reproduced:
            std::fprintf(stderr, "vorsilt replay: reproduced (%llu frames)\n",
                         static_cast<unsigned long long>(recorded.frameCount()));
            break;
        case replays::Verdict::Differs:
            std::fprintf(stderr, "vorsilt replay: does not reproduce the recorded run: %s\n", message.c_str());
            break;
        case replays::Verdict::Refused: std::fprintf(stderr, "vorsilt replay: refused: %s\n", message.c_str()); break;
        case replays::Verdict::Damaged: std::fprintf(stderr, "vorsilt replay: %s\n", message.c_str()); break;
    }
    return static_cast<int>(replays::exitCodeOf(verdict.kind));
}

}  // namespace vorsilt::cli
