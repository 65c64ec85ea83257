// The replay file: what is written reads back exactly, and a damaged or hostile file is
// refused with a clear reason, never a crash or an allocation its counts ask for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "platform/replay.h"

using namespace engine;

namespace {

// Every call builds the same replay, and the tests below reach into it by position: reports[1] is
// the move to 271.5, reports[3] the typed text, record[1] the float, fingers[0] and resizes[0] the
// only ones. Reordering or removing an entry changes what those tests check.
Replay sample() {
    Replay r;
    r.gameVersion = "9.9.9";
    r.contentHash = 0x0123456789abcdefULL;
    // The top bit is set, so a seed cut short or passed through a signed 63-bit range would not
    // come back equal.
    r.seed = 0xfedcba9876543210ULL;
    r.scene = "sc_Game";
    r.ship = "Zeta";
    r.daily = "2026-12-25";
    r.screen.setSize(720, 1280);
    r.screen.refreshRate = 144;
    r.clocks.time = 12.345678901234;
    r.clocks.frameCount = 777;
    r.clocks.timeScale = 0.5f;
    r.physicsCarry = 0.0123;
    r.input.fingers.push_back({0, {10.5f, 20.25f}, {9, 19}, true, true, false, false});
    r.input.keys.push_back({"escape", true, false, true, false});
    r.input.pendingEvents.push_back({Input::Event::Move, 0, {11, 21}, {}});
    r.record = {{"currency", StoreValue::ofInt(-42)}, {"InputScaling", StoreValue::ofFloat(1.75f)},
                {"shipskin", StoreValue::ofString("Zeta")}};
    // Only neighbouring equal times merge: three frames of 1/144, one of 1/20, one of 0 and a last
    // one of 1/144 make four runs for six frames. The last 1/144 does not rejoin the first run.
    for (double dt : {1.0 / 144, 1.0 / 144, 1.0 / 144, 1.0 / 20, 0.0, 1.0 / 144}) r.addStep(dt);
    // Frames count from 0, so with six steps 5 is the last frame a report may name. The entries
    // are in frame order, and two of them share frame 0 and two frame 4.
    r.reports = {{0, {Input::Event::Down, 0, {270, 300}, {}}},
                 {0, {Input::Event::Move, 0, {271.5f, 299}, {}}},
                 {3, {Input::Event::KeyDown, 0, {}, "escape"}},
                 {4, {Input::Event::Type, 0, {}, "héllo"}},
                 {4, {Input::Event::Backspace, 0, {}, {}}},
                 {5, {Input::Event::CancelAll, 0, {}, {}}}};
    r.resizes = {{2, 800, 1200}};
    r.ended = true;
    r.outcome = {{"score", 1200}, {"kills.Spinners", 7}, {"timeLived", -1}};
    r.worldHash = 99;
    return r;
}

// A body with a fresh checksum, as a forger would make it.
std::string resealed(std::string bytes) {
    // The last 8 bytes go, whatever they hold, so the input must be at least that long.
    bytes.resize(bytes.size() - 8);
    uint64_t sum = fnv1a(bytes);
    // The sum is stored lowest byte first.
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>(sum >> (8 * i)));
    return bytes;
}

}  // namespace

TEST(ReplayFile, WhatIsWrittenReadsBackExactly) {
    const Replay r = sample();
    EXPECT_EQ(r.steps.size(), 4u) << "equal frame times are stored as one run";
    EXPECT_EQ(r.frameCount(), 6u);
    Replay back;
    std::string error;
    ASSERT_TRUE(decodeReplay(encodeReplay(r), back, error)) << error;
    // Comparing the encoded bytes covers the written fields that have no check of their own below.
    EXPECT_EQ(encodeReplay(back), encodeReplay(r));
    EXPECT_EQ(back.seed, r.seed);
    EXPECT_EQ(back.daily, "2026-12-25");
    EXPECT_EQ(back.clocks.time, r.clocks.time);
    EXPECT_EQ(back.physicsCarry, r.physicsCarry);
    EXPECT_EQ(back.screen.refreshRate, 144);
    // This stops the test on a mismatch, because the lines below index into the list.
    ASSERT_EQ(back.reports.size(), r.reports.size());
    EXPECT_EQ(back.reports[1].event.position.x, 271.5f);
    EXPECT_EQ(back.reports[3].event.text, "héllo");
    EXPECT_EQ(back.record[1].value.f, 1.75f);
    EXPECT_EQ(back.outcome, r.outcome);
    EXPECT_EQ(back.steps[1].seconds, 1.0 / 20);
}

TEST(ReplayFile, DamagedAndHostileFilesAreRefusedWithAReason) {
    const std::string good = encodeReplay(sample());
    std::string flipped = good;
    flipped[flipped.size() / 2] ^= 0x20;
    std::string future = good;
    // Byte 4 holds the format version. The checksum is left stale on purpose: the version must be
    // reported before the checksum is judged.
    future[4] = 9;
    // Resealing drops 8 of the 9 zeros, so the old checksum and one zero, 9 bytes in all, stand
    // between the real end and the new checksum.
    std::string trailing = resealed(good + std::string(9, '\0'));

    // An empty replay's counts sit at known places from the end: steps, reports,
    // resizes, ended, outcome, then the world hash and the checksum.
    const std::string empty = encodeReplay(Replay{});
    // The 16 bytes skipped are the world hash and the checksum, 8 each. Counting back from there,
    // 1 is the outcome count, 4 the reports, 5 the steps and 6 the record entries. Each is a
    // single byte in an empty replay, so one byte is replaced by the whole varint, and resealing
    // lets the reader get as far as the count.
    auto withCount = [&empty](size_t fromEnd, const std::string& varint) {
        std::string b = empty;
        const size_t at = b.size() - 16 - fromEnd;
        b.replace(at, 1, varint);
        return resealed(b);
    };
    // Each byte carries 7 bits, lowest first: four full bytes give 28 ones and 0x0f the last 4.
    const std::string huge = "\xff\xff\xff\xff\x0f";  // 2^32 - 1

    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"empty", "", "not a replay"},
        {"another file", "PNG\x0d\x0a\x1a\x0a", "not a replay"},
        {"a later format", future, "format version 9 is not supported"},
        {"a flipped byte", flipped, "checksum"},
        {"cut in half", good.substr(0, good.size() / 2), "checksum"},
        {"bytes after the end", trailing, "bytes follow"},
        {"huge frame-time count", withCount(5, huge), "count of frame time runs"},
        {"huge report count", withCount(4, huge), "count of input reports"},
        {"huge outcome count", withCount(1, huge), "count of outcome figures"},
        {"huge record count", withCount(6, huge), "count of record entries"},
        {"a report after the last frame", withCount(4, std::string("\x01\x00\x00", 3)), "after the last frame"},
        {"a number past 64 bits", withCount(5, std::string(11, '\xff')), "past 64 bits"},
    };
    for (const Case& c : cases) {
        // The target starts full, so the zero frame count checked below shows that a refusal
        // clears it rather than leaving it untouched.
        Replay out = sample();
        std::string error;
        EXPECT_FALSE(decodeReplay(c.bytes, out, error)) << c.name;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(out.frameCount(), 0u) << c.name << ": nothing of a refused file is kept";
    }
}

TEST(ReplayFile, ASessionStateNoGameCouldHaveIsRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        // Changes one value of a fresh sample. The spoiled replay is then encoded normally, so its
        // checksum is right and only the check on that value can refuse it.
        std::function<void(Replay&)> spoil;
        const char* says;
    } cases[] = {
        {"a screen of no pixels", [](Replay& r) { r.screen.width = 0; }, "screen size"},
        {"a screen miles wide", [](Replay& r) { r.screen.height = 1 << 20; }, "screen size"},
        {"a safe area of no number", [nan](Replay& r) { r.screen.safeArea.width = nan; }, "safe area"},
        {"a clock gone backwards", [](Replay& r) { r.clocks.time = -5; }, "clock"},
        {"a time scale of no number", [nan](Replay& r) { r.clocks.timeScale = nan; }, "clock"},
        {"a finger nowhere", [nan](Replay& r) { r.input.fingers[0].position.y = nan; }, "finger"},
        {"a touch nowhere", [](Replay& r) { r.reports[1].event.position.x = INFINITY; }, "touch position"},
        {"a resize to nothing", [](Replay& r) { r.resizes[0].width = 0; }, "screen change"},
    };
    for (const Case& c : cases) {
        Replay r = sample();
        c.spoil(r);
        Replay out;
        std::string error;
        EXPECT_FALSE(decodeReplay(encodeReplay(r), out, error)) << c.name;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    }
}

TEST(ReplayFile, AFloodOfOneByteReportsIsRefusedBeforeItTakesMemory) {
    // Each report takes some 56 bytes in memory: a file of one-byte reports could ask for
    // fifty times its size. A replay may take at most kMemoryPerByte times its file.
    Replay r = sample();
    r.reports.clear();
    // One run of 1000 frames keeps frames 0 to 999 valid, so the refusal cannot be about a report
    // past the end.
    r.steps = {{1000, 1.0 / 60}};
    // Rounds down to even frames: i = 7 gives 6 and i = 999 gives 998. That puts 400 reports on
    // each of 500 frames.
    for (uint64_t i = 0; i < 200'000; ++i) r.reports.push_back({i % 1000 / 2 * 2, {Input::Event::CancelAll, 0, {}, {}}});
    // The frame numbers start again every 1000 reports, so they have to be sorted into the order a
    // recording would have.
    std::sort(r.reports.begin(), r.reports.end(), [](const auto& a, const auto& b) { return a.frame < b.frame; });
    const std::string bytes = encodeReplay(r);
    Replay out;
    std::string error;
    EXPECT_FALSE(decodeReplay(bytes, out, error));
    EXPECT_NE(error.find("count of input reports"), std::string::npos) << error;
    // A real drag, a touch a frame, stays well inside.
    r.reports.clear();
    // The 1000 steps set above are still in place, so each frame gets exactly one report.
    for (uint64_t i = 0; i < 1000; ++i)
        r.reports.push_back({i, {Input::Event::Move, 0, {100.0f + float(i % 7), 300.0f - float(i % 5)}, {}}});
    EXPECT_TRUE(decodeReplay(encodeReplay(r), out, error)) << error;
}

TEST(ReplayFile, NamesAndTextsMustBeUtf8) {
    // The refused texts also include a byte UTF-8 never uses, a sequence cut after its first byte,
    // and a continuation byte with no lead.
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"", true}, {"Alpha", true}, {"h\xc3\xa9llo", true}, {"\xe2\x82\xac", true}, {"\xf0\x9f\x9a\x80", true},
        {"\xff", false}, {"\xc3", false}, {"\xc0\xaf", false} /* overlong */, {"\xed\xa0\x80", false} /* surrogate */,
        {"\xf4\x90\x80\x80", false} /* past U+10FFFF */, {"a\x80", false},
    };
    for (const Case& c : cases) EXPECT_EQ(validUtf8(c.text), c.valid) << c.text;
}

TEST(ReplayFile, EveryCutOfAGoodFileIsRefused) {
    const std::string good = encodeReplay(sample());
    // The loop stops one short of the full size, since the whole file is valid.
    for (size_t n = 0; n < good.size(); ++n) {
        Replay out;
        std::string error;
        EXPECT_FALSE(decodeReplay(std::string_view(good).substr(0, n), out, error)) << n;
        EXPECT_FALSE(error.empty()) << n;
        // Resealed cuts get past the checksum and must still be caught by the reader.
        if (n > 13) {
            // Resealing takes 8 more bytes off the cut, so n = 14 leaves a body of 6. Even the
            // longest cut ends one byte short of the real body, so resealing never restores the
            // good file.
            EXPECT_FALSE(decodeReplay(resealed(good.substr(0, n)), out, error)) << "resealed " << n;
        }
    }
}

TEST(ReplayFile, TheFirstDifferingFigureIsNamed) {
    const std::vector<ReplayFigure> recorded{{"score", 10}, {"timeLived", 5}, {"kills.Spinners", 2}};
    struct Case {
        std::vector<ReplayFigure> replayed;
        const char* says;
    } cases[] = {
        {recorded, ""},
        {{{"score", 10}, {"timeLived", 6}, {"kills.Spinners", 3}}, "timeLived: recorded 5, replayed 6"},
        {{{"score", 10}, {"timeLived", 5}}, "kills.Spinners: recorded 2, missing"},
        {{{"score", 10}, {"timeLived", 5}, {"kills.Spinners", 2}, {"kills.Darters", 1}}, "kills.Darters: not recorded"},
    };
    // A match at position 0 means the message starts with the expected text and may go on after
    // it. In the second case two figures differ, and timeLived must be named because it comes
    // first.
    for (const Case& c : cases) EXPECT_EQ(firstDifference(recorded, c.replayed).rfind(c.says, 0), 0u) << c.says;
}
