#pragma once
// Replays: all a run depended on (the game and content it ran on, its seed, the record,
// clocks, screen and input state at its start, every frame's time step and every input
// report), and what it came to. A replay fed to a fresh world with the same content
// plays the run again exactly.
//
// On disk: "VRPL", the format version (varint), the body, and an FNV-1a checksum of all
// before it. The reader trusts nothing: every count is checked against the bytes left
// and a hard cap before anything is allocated, and any damage is one clear message.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hash.h"  // fnv1a: content hashes and checksums
#include "platform/input.h"
#include "platform/screen.h"
#include "platform/store.h"
#include "platform/time.h"

namespace engine {

class World;

// One figure of a run's outcome ("score", "kills.Spinners", ...).
struct ReplayFigure {
    std::string name;
    int64_t value = 0;
    bool operator==(const ReplayFigure&) const = default;
};

struct Replay {
    static constexpr uint32_t kFormat = 2;
    // What a real run can come to, with room to spare; a replay past any of these is
    // damaged, never played. A run is three hours of real time at most (a game left
    // paused counts; the longest runs last minutes), at no more than a thousand frames a
    // second: a check plays at most some 11 million frames.
    static constexpr double kMaxSeconds = 3 * 3600;
    static constexpr double kMaxFramesPerSecond = 1000;
    static constexpr uint64_t kSpareFrames = 600;  // a start's worth of frames of no time
    static constexpr uint64_t kMaxFrames = static_cast<uint64_t>(kMaxSeconds * kMaxFramesPerSecond) + kSpareFrames;
    // 40 minutes of play at 240 frames a second, every frame its own time step and a
    // two-finger drag, come to some 8 MB: twice that.
    static constexpr uint64_t kMaxFileBytes = 16ULL << 20;
    // The clocks a run starts from: the process's time, a time scale the game sets.
    static constexpr double kMaxClock = 1e8;  // seconds: over three years of a process
    static constexpr int64_t kMaxCount = 1'000'000'000'000;  // frames and physics steps
    static constexpr float kMaxTimeScale = 10;
    // Memory a replay may take, per byte of its file (an input report is ~56 bytes in
    // memory and at least two, a touch's, in a real file).
    static constexpr uint64_t kMemoryPerByte = 32;

    // ---- what the run ran on ----
    uint32_t format = kFormat;
    std::string gameVersion;
    uint64_t contentHash = 0;
    uint64_t seed = 0;     // the generator is seeded with it as the run starts
    std::string scene;     // the run's scene
    std::string ship;
    std::string daily;     // the challenge's date (YYYY-MM-DD), empty for an ordinary run

    // ---- the session as the run found it ----
    Screen screen;
    Time clocks;
    double physicsCarry = 0;
    Input::State input;
    std::vector<StoreEntry> record;

    // ---- the run ----
    struct Steps {  // `count` frames in a row of the same real time step
        uint32_t count = 0;
        double seconds = 0;
    };
    std::vector<Steps> steps;
    struct Report {
        uint64_t frame = 0;  // counts from 0, the run's first frame
        Input::Event event;
    };
    std::vector<Report> reports;
    struct Resize {
        uint64_t frame = 0;
        int width = 0, height = 0;
    };
    std::vector<Resize> resizes;

    // ---- what it came to ----
    bool ended = false;  // the run ended by itself (false: cut short, e.g. the window closed)
    std::vector<ReplayFigure> outcome;
    uint64_t worldHash = 0;

    uint64_t frameCount() const;
    double seconds() const;  // real time played
    void addStep(double seconds);
};

std::string encodeReplay(const Replay& replay);
// False with a one-line reason ("truncated", "format version 9 is not supported", ...).
bool decodeReplay(std::string_view bytes, Replay& out, std::string& error);
bool readReplayFile(const std::string& path, Replay& out, std::string& error);
// Written beside (a fresh <path>.part, never through a link), synced, and put in place
// only if nothing has the name yet, so a crash never leaves half a replay and no replay
// ever replaces another.
// `keepFree`: not written when it would leave the disk fewer bytes free than that.
bool writeReplayFile(const std::string& path, const Replay& replay, std::string& error, std::uint64_t keepFree = 0);

// "score: recorded 120, replayed 80" for the first figure that differs, or empty.
std::string firstDifference(const std::vector<ReplayFigure>& recorded, const std::vector<ReplayFigure>& replayed);

// A digest of the running scene (every object's name, activity and transform), the
// generator's state and the clocks: two worlds that played the same agree on it.
uint64_t worldHash(World& world);

// True when `text` is well-formed UTF-8 (every name and text a replay holds must be).
bool validUtf8(std::string_view text);

}  // namespace engine
