/*
 * Plays recorded runs again, compares the result with what was recorded, and marks the board's
 * entries by the verdict. check reads a replay file and hands it to verify, which tests in turn
 * that the replay decodes, suits this game's version and content, starts from a record the rules
 * allow, and ends the same when replayed. checkBoard does this in the calling process and compares
 * the entry's figures through claimMismatch. processViewer starts a child process per entry
 * instead, passing those figures as claims, and its poll turns exit codes back into verdicts and
 * marks.
 */
#include "replay_check.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>

#include "game.h"
#include "platform/content.h"
#include "platform/log.h"
#include "platform/replay_recorder.h"
#include "platform/scene.h"
#include "platform/services/launch.h"
#include "platform/shared_state.h"
#include "platform/store.h"
#include "powerups/player_ship_manager.h"
#include "powerups/power_up_manager.h"
#include "progression/shop_item_upgrade.h"
#include "run/daily_challenge.h"
#include "run/keys.h"
#include "run/replay_files.h"

namespace vorsilt::replays {

namespace fs = std::filesystem;

namespace {

// The board keeps less detail than the verdict: a differing run and a damaged file both end up as
// Failed. A kind outside the enum would reach the same last return, so nothing becomes Verified by
// default.
BoardEntry::Check markOf(Verdict::Kind kind) {
    switch (kind) {
        case Verdict::Reproduced: return BoardEntry::Verified;
        case Verdict::Refused: return BoardEntry::Refused;
        case Verdict::Differs:
        case Verdict::Damaged: break;
    }
    return BoardEntry::Failed;
}

}  // namespace

Viewer processViewer(const std::string& program, const std::string& contentDir) {
    struct Check {
        engine::ChildProcess process;
        BoardEntry file;  // the entry as it was when its check began
    };
    // Shared by the check and poll callbacks, which outlive this call; the list lives as long as
    // either of them does. The callbacks hold the program and content paths as copies for the same
    // reason.
    auto running = std::make_shared<std::vector<Check>>();
    Viewer v;
    v.watch = [program, contentDir](const std::string& path, std::string& why) {
        return engine::launchDetached({program, "play", "--replay", path, "--content", contentDir}, &why);
    };
    // Returns without waiting for the child. A child that fails to start is not added to the list,
    // so poll never marks its entry. An ordinary run has an empty daily, and kOrdinaryRun is
    // passed in its place.
    v.check = [program, contentDir, running](const std::string& path, const BoardEntry& entry) {
        Check c{engine::ChildProcess(), entry};
        std::string why;
        // The checker certifies the figures the entry shows, or nothing.
        if (c.process.start({program, "replay", path, "--content", contentDir, "--claim-score",
                             std::to_string(entry.score), "--claim-ship", entry.ship, "--claim-daily",
                             entry.daily.empty() ? kOrdinaryRun : entry.daily},
                            &why))
            running->push_back(std::move(c));
        else engine::logLine("replay: " + why + "; the entry is checked at the next start");
    };
    // Collects the checks that have ended, marks their entries and returns how many are still
    // running. It has to be called repeatedly, as results reach the store only here.
    v.poll = [running](engine::Store& store) {
        for (size_t i = 0; i < running->size();) {
            Check& c = (*running)[i];
            int code = 0;
            if (!c.process.ended(code)) {
                ++i;
                continue;
            }
            if (code >= 0) {  // a check that died says nothing of the run
                // The reverse of exitCodeOf. A non-negative code that matches none of the three
                // named ones counts as Damaged, so an unexpected exit cannot pass for a reproduced
                // run.
                const Verdict::Kind kind = code == static_cast<int>(CheckExit::Reproduced) ? Verdict::Reproduced
                                           : code == static_cast<int>(CheckExit::Differs)  ? Verdict::Differs
                                           : code == static_cast<int>(CheckExit::Refused)  ? Verdict::Refused
                                                                                           : Verdict::Damaged;
                const char* why = kind == Verdict::Reproduced ? ""
                                  : kind == Verdict::Differs
                                      ? "its figures differ when played again, or from what the board shows"
                                  : kind == Verdict::Refused ? "it was refused (other content or another game version)"
                                                             : "its replay cannot be read";
                if (kind != Verdict::Reproduced)
                    engine::logLine("replay: the board's " + c.file.replay + " does not reproduce: " + why);
                markClaim(store, c.file, markOf(kind), why);
            }
            // The index stays put after an erase because the next check slides into this slot:
            // with three checks and number 1 removed, the former number 2 is now number 1. The
            // reference c must not be used past this point.
            running->erase(running->begin() + static_cast<std::ptrdiff_t>(i));
        }
        return static_cast<int>(running->size());
    };
    return v;
}

// Gives the reason this game cannot judge the replay, or an empty string when it can. The version
// is compared before the content hash, so a replay from another version is reported as such even
// when its content differs too.
std::string refusal(const engine::Replay& replay, uint64_t hash) {
    if (replay.gameVersion != VORSILT_VERSION)
        return "it was made by game version " + replay.gameVersion + ", this is " + VORSILT_VERSION +
               " (another version cannot reproduce it)";
    if (replay.contentHash != hash) {
        // The message takes 79 characters: 47 of fixed text and two hashes of 16 digits. With the
        // terminator that is 80, which fits.
        char buf[96];
        std::snprintf(buf, sizeof buf, "it was made on other content (%016llx, this game has %016llx)",
                      static_cast<unsigned long long>(replay.contentHash), static_cast<unsigned long long>(hash));
        return buf;
    }
    if (replay.scene.empty() || replay.frameCount() == 0) return "it holds no run";
    return {};
}

CheckExit exitCodeOf(Verdict::Kind kind) {
    switch (kind) {
        case Verdict::Reproduced: return CheckExit::Reproduced;
        case Verdict::Differs: return CheckExit::Differs;
        case Verdict::Refused: return CheckExit::Refused;
        case Verdict::Damaged: break;
    }
    return CheckExit::Damaged;
}

const char* verdictName(Verdict::Kind kind) {
    switch (kind) {
        case Verdict::Reproduced: return "reproduced";
        case Verdict::Differs: return "differs";
        case Verdict::Refused: return "refused";
        case Verdict::Damaged: break;
    }
    return "damaged";
}

// Checks the record the run started from, not the play itself, and returns the first broken rule
// or an empty string. Replaying cannot find these: a run begun with an impossible upgrade level
// would still reproduce exactly.
std::string ruleBreak(const engine::Replay& r) {
    // Null when the key is absent or holds something other than a string, so a ship name stored
    // with the wrong type is treated as no name and the default ship is expected.
    auto text = [&r](std::string_view key) -> const std::string* {
        const engine::StoreValue* v = startValue(r, key);
        return v && v->type == engine::StoreType::String ? &v->s : nullptr;
    };
    // The ship: the one the record flies (the default one when it names none).
    const std::string* skin = text(keys::shipskin);
    const std::string flown = skin ? *skin : std::string(keys::defaultShip);
    if (r.ship != flown) return "ship: it claims " + r.ship + ", the run was flown in " + flown;
    if (!PlayerShipManager::isShip(flown)) return "ship: '" + flown + "' is none of the game's ships";
    if (flown != keys::defaultShip && startInt(r, keys::ownership(flown)) != 1)
        return "ship: " + flown + " is flown but not owned";
    // Upgrades: only the workshop's, each at a level it sells and the odds that level gives.
    for (const auto& e : r.record) {
        const bool level = e.key.ends_with("PowerUpLevel"), odds = e.key.ends_with("PowerUpOdds");
        if (!level && !odds) continue;
        // Cuts the suffix off to get the enemy kind: "PowerUpLevel" has 12 characters and
        // "PowerUpOdds" has 11.
        const std::string kind = e.key.substr(0, e.key.size() - (level ? 12 : 11));
        const int maxOdds = PowerUpManager::getMaxOdds(kind);
        if (maxOdds <= 0) return "record: " + e.key + " is no upgrade the workshop sells";
        if (e.value.type != engine::StoreType::Int) return "record: " + e.key + " is not a whole number";
        const int levelHeld = startInt(r, keys::upgradeLevel(kind));
        if (levelHeld < 0 || levelHeld > ShopItemUpgrade::kMaxLevel)
            return "record: " + keys::upgradeLevel(kind) + " is " + std::to_string(levelHeld) + " (levels go from 0 to " +
                   std::to_string(ShopItemUpgrade::kMaxLevel) + ")";
        // The division is by whole numbers and comes first. With a maximum of 20, each level adds
        // 4, so level 3 must hold odds of 12; with a maximum of 23 the step is still 4.
        const int oddsSold = levelHeld * (maxOdds / 5);
        if (odds && e.value.i != oddsSold)
            return "record: " + e.key + " is " + std::to_string(e.value.i) + " (level " + std::to_string(levelHeld) +
                   " gives " + std::to_string(oddsSold) + ")";
    }
    if (r.daily.empty()) return {};
    // The daily challenge: that day's seed, the daily ship, no upgrades; never a day to come.
    if (!isDate(r.daily)) return "daily: '" + r.daily + "' is not a date";
    if (r.seed != dailySeed(r.daily)) return "daily: the run is not the challenge of " + r.daily + " (another seed)";
    if (r.ship != kDailyShip) return std::string("daily: the challenge is flown in ") + kDailyShip + ", not " + r.ship;
    for (const auto& e : r.record)
        if (keys::isUpgrade(e.key)) return "daily: the challenge is flown without upgrades, and the run had " + e.key;
    // A day ahead of this machine's clock at most (time zones, a clock a little off).
    const std::string tomorrow = [] {
        // The date is formatted in UTC as year, month and day with fixed widths, so comparing the
        // strings below orders them by calendar. That relies on isDate having accepted r.daily
        // earlier.
        const std::time_t t = std::time(nullptr) + 86400;
        std::tm utc{};
        gmtime_r(&t, &utc);
        char buf[16];
        std::strftime(buf, sizeof buf, "%Y-%m-%d", &utc);
        return std::string(buf);
    }();
    if (r.daily > tomorrow) return "daily: the challenge of " + r.daily + " has not been played yet";
    return {};
}

// Compares the figures shown on the board with those the replay produced, and returns the first
// mismatch or an empty string. It is meaningful only for a reproduced verdict, since verify fills
// in Certified only then.
std::string claimMismatch(const BoardEntry& entry, const Certified& c) {
    auto mode = [](const std::string& daily) { return daily.empty() ? std::string("an ordinary run") : "the challenge of " + daily; };
    if (entry.score != c.score)
        return "score: the board shows " + std::to_string(entry.score) + ", the replay certifies " + std::to_string(c.score);
    if (entry.ship != c.ship) return "ship: the board shows " + entry.ship + ", the replay certifies " + c.ship;
    if (entry.daily != c.daily) return "daily: the board shows " + mode(entry.daily) + ", the replay certifies " + mode(c.daily);
    if (!c.ended) return "the replay's run was cut short; a board entry is a finished run";
    return {};
}

// Runs the tests in order and returns at the first that fails, with the reason in message. Where a
// return sets no kind, the verdict keeps the one a new Verdict starts with. The certified part is
// filled only when the run is reproduced.
Verdict verify(const engine::Replay& replay, const std::string& contentDir) {
    Verdict v;
    // Whatever it came from, only a replay the reader takes is played: its clocks,
    // counts and length are ones a real run has, so every frame is bounded.
    {
        // Only the success of the round trip matters; the decoded copy is dropped and the original
        // replay is played. Encoding first puts a replay built in memory through the same reader
        // as one from a file.
        engine::Replay readBack;
        if (!engine::decodeReplay(engine::encodeReplay(replay), readBack, v.message)) {
            v.kind = Verdict::Damaged;
            return v;
        }
    }
    // Declared before the game starts, so that its lifetime covers loading the content as well as
    // the replay.
    engine::LogCapture quiet;
    StartedGame game = startGame({.contentDir = contentDir});
    if (!game) {
        v.message = "the content in " + contentDir + " does not load" +
                    (game.errors.empty() ? "" : ": " + game.errors.front());
        return v;
    }
    engine::World& world = *game.world;
    // The content hash is known only once the game has loaded, which is why this test cannot come
    // before startGame.
    v.message = refusal(replay, world.app().contentHash);
    if (!v.message.empty()) return v;
    if (!world.hasScene(replay.scene)) {
        v.message = "this game has no scene '" + replay.scene + "'";
        return v;
    }
    v.message = ruleBreak(replay);
    if (!v.message.empty()) {
        v.kind = Verdict::Differs;
        v.message = "it breaks the game's rules: " + v.message;
        return v;
    }
    {
        // The frames are the run's own (the reader bounds them by its length); the time,
        // ten seconds and a two-hundredth of the run's real time (checks play over a
        // thousand times faster): a check that plays slower than that is stopped, not
        // waited for.
        const double budget = 10 + replay.seconds() / 200;
        // A run of 600 seconds gets 10 + 3 = 13 seconds. The clock starts after loading, so slow
        // content does not use up the budget.
        const auto began = std::chrono::steady_clock::now();
        engine::ReplayPlayer player(world, replay);
        for (uint64_t n = 1; player.step(); ++n) {
            // The clock is read once every 1024 frames, so a check can overrun its budget by up to
            // that many frames, and a run shorter than 1024 frames is never stopped.
            if (n % 1024 != 0) continue;
            if (std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() > budget) {
                v.kind = Verdict::Differs;
                v.message = "the check ran past its budget of " + std::to_string(static_cast<int>(budget)) +
                            " s at frame " + std::to_string(player.frame()) + " of " +
                            std::to_string(player.frameCount());
                return v;
            }
        }
        v.replayed = player.finish();
    }
    // From here each comparison runs only while message is empty, so the verdict names the first
    // difference found. The world hash comes last because it can only say that something differs,
    // not what.
    v.message = engine::firstDifference(replay.outcome, v.replayed.outcome);
    if (v.message.empty() && replay.frameCount() != v.replayed.frameCount())
        v.message = "frames: recorded " + std::to_string(replay.frameCount()) + ", replayed " +
                    std::to_string(v.replayed.frameCount());
    if (v.message.empty() && replay.ended != v.replayed.ended)
        v.message = std::string("the run ") + (replay.ended ? "ended" : "was cut short") + " when recorded, but " +
                    (v.replayed.ended ? "ended" : "did not end") + " when replayed";
    if (v.message.empty() && replay.worldHash != v.replayed.worldHash)
        v.message = "world: the figures agree but the world at the end differs";
    v.kind = v.message.empty() ? Verdict::Reproduced : Verdict::Differs;
    if (!v.reproduced()) return v;
    // The figures come from the replayed run, while ship and daily come from the replay's header,
    // which ruleBreak has already held against the starting record. A figure with none of the
    // three names stays only in the figures list.
    Certified& c = v.certified;
    c.ship = replay.ship;
    c.daily = replay.daily;
    c.figures = v.replayed.outcome;
    for (const auto& f : c.figures) {
        if (f.name == "score") c.score = f.value;
        else if (f.name == "timeLived") c.timeLived = f.value;
        else if (f.name == "diamondsCollected") c.diamondsCollected = f.value;
    }
    c.frames = v.replayed.frameCount();
    c.seconds = v.replayed.seconds();
    c.ended = v.replayed.ended;
    return v;
}

// Reads the file and leaves the rest to verify; a file that cannot be read is Damaged, with the
// reader's reason as the message.
Verdict check(const std::string& path, const std::string& contentDir) {
    engine::Replay r;
    Verdict v;
    if (!engine::readReplayFile(path, r, v.message)) {
        v.kind = Verdict::Damaged;
        return v;
    }
    return verify(r, contentDir);
}

// Plays the unchecked entries one after another, so the call lasts as long as all the checks
// together. Returns how many entries were marked, whatever the verdict, and 0 when there is no
// replay folder.
int checkBoard(engine::Store& store, const std::string& contentDir) {
    const std::string dir = folder(store);
    if (dir.empty()) return 0;
    int checked = 0;
    for (const BoardEntry& e : board(store)) {
        if (e.check != BoardEntry::Unchecked) continue;
        Verdict v = check((fs::path(dir) / e.replay).string(), contentDir);
        // A mark certifies what the entry shows beside it, or nothing.
        if (v.reproduced()) {
            const std::string mismatch = claimMismatch(e, v.certified);
            if (!mismatch.empty()) {
                v.kind = Verdict::Differs;
                v.message = mismatch;
            }
        }
        if (!v.reproduced()) engine::logLine("replay: the board's " + std::to_string(e.score) + " does not reproduce: " + v.message);
        markClaim(store, e, markOf(v.kind), v.message);
        ++checked;
    }
    // Each check ran a game in this process and may have changed state shared between worlds, such
    // as static prices, so it is reset before the caller goes on.
    engine::resetSharedState();
    return checked;
}

}  // namespace vorsilt::replays
