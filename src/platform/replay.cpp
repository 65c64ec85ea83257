/*
 * Turns a recorded run into bytes and back, and keeps those bytes in files. encodeReplay writes
 * the fields through Writer in one fixed order and closes with a checksum; decodeReplay reads that
 * order back through Reader, so a write helper and its read twin have to change together. A failed
 * check is noted in the Reader, the loops stop on ok(), and decodeReplay looks at the result once
 * at the end, handing back an empty Replay on failure. readReplayFile and writeReplayFile add the
 * size limits and the careful placing on disk. firstDifference and worldHash serve to compare a
 * replayed run with the recorded one.
 */
#include "platform/replay.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/bits.h"
#include "platform/byte_io.h"
#include "platform/scene.h"

namespace engine {

namespace {

constexpr char kMagic[4] = {'V', 'R', 'P', 'L'};
// Caps on what a replay may hold, whatever its counts say.
constexpr uint64_t kMaxString = 1 << 16;
constexpr uint64_t kMaxRecordEntries = 1 << 16;
constexpr uint64_t kMaxListed = 1 << 12;  // fingers, keys, pending text, figures
// Applies to the starting screen and to each later resize: at most 16384 a side.
constexpr int kMaxScreenSide = 1 << 14;

// The replay's fields on the shared binary ones: floats by their bit patterns (a varint
// for a float, eight bytes for a double), texts as a length and UTF-8, counts capped.
class Writer : public ByteWriter<std::string> {
public:
    void f64(double v) { u64(bitCast<uint64_t>(v)); }
    void f32(float v) { varint(floatBits(v)); }
    void str(std::string_view s) {
        varint(s.size());
        out.append(s);
    }
    void flag(bool b) { u8(b ? 1 : 0); }
};

// The getters return some value even after a failure, so a caller can read several fields in a row
// and ask ok() afterwards.
class Reader : public ByteReader {
public:
    using ByteReader::ByteReader;

    double f64() { return bitCast<double>(u64()); }
    float f32() {
        uint64_t v = varint();
        // A varint can carry 64 bits; without this check the cast would drop the high ones and
        // read a different float.
        if (v > 0xffffffffULL) fail("a 32-bit value is too large");
        return bitsFloat(static_cast<uint32_t>(v));
    }
    int32_t i32() {
        int64_t v = sint();
        if (v < INT32_MIN || v > INT32_MAX) fail("a 32-bit value is too large");
        return static_cast<int32_t>(v);
    }
    bool flag() {
        uint8_t b = u8();
        // Just 0 and 1 are accepted, so each value has a single encoding.
        if (b > 1) fail("a yes/no field holds " + std::to_string(b));
        return b == 1;
    }
    std::string str() {
        uint64_t n = varint();
        if (!ok()) return {};
        // The length is compared while still 64 bits wide and before any text is built, so a huge
        // one is neither cut short by the cast nor allocated.
        if (n > kMaxString || n > left()) {
            fail(n > left() ? "truncated (a text runs past the end)" : "a text is too long");
            return {};
        }
        std::string s(in_.substr(pos_, static_cast<size_t>(n)));
        if (!validUtf8(s)) {
            fail("a text is not valid UTF-8");
            return {};
        }
        // The position moves on only once the text has passed; a refused text leaves it just after
        // the length.
        pos_ += static_cast<size_t>(n);
        return s;
    }
    // A count of items of at least `minBytes` each: never more than the bytes left allow,
    // never more than `cap`.
    size_t count(const char* what, uint64_t cap, size_t minBytes = 1) {
        uint64_t n = varint();
        if (!ok()) return 0;
        // Dividing left() keeps this from overflowing, which n * minBytes could. With 20 bytes
        // left and items of at least 6, 20 / 6 is 3, so a count of 4 is refused. Callers rely on
        // this bound when they reserve memory for n items.
        if (n > cap || n > left() / minBytes) {
            fail(std::string("the count of ") + what + " (" + std::to_string(n) + ") is more than " +
                 (n > cap ? "a replay may hold" : "the file holds"));
            return 0;
        }
        return static_cast<size_t>(n);
    }
};

// writeEvent and readEvent both ask this, so they agree on when the head byte's top two bits hold
// a finger.
bool touchesFinger(Input::Event::Kind k) {
    return k == Input::Event::Down || k == Input::Event::Move || k == Input::Event::Up;
}

// A report opens with one byte: its kind (low four bits), the frames since the last
// report (two bits: 0, 1, 2, or 3 for a number that follows) and, for a finger, its id
// (two bits: 0, 1, 2, or 3 for a number that follows). A drag is mostly one report a
// frame of finger 0: the byte and the two coordinates.
// Where the last touch was and how far it had moved: a drag's next position is guessed
// to move as far again, and only the miss is written.
struct Track {
    // These hold 32-bit float patterns widened to 64 bits, so sums and differences of them cannot
    // overflow. Both sides must start from a zeroed Track and update it alike, or each later
    // position decodes wrongly. With x at 100 and dx at 5 the guess is 105, and a real 106 is
    // written as a miss of 1.
    int64_t x = 0, y = 0, dx = 0, dy = 0;
};

// The head byte is packed as kind, gap << 4, finger << 6. Finger 0 one frame later gives kind | 16
// and no extra numbers; finger 5 after 7 frames gives code 3 twice, so kind | 0xf0, then the
// varint 7, then the signed 5. The gap always comes before the finger id.
void writeEvent(Writer& w, const Input::Event& e, Track& last, uint64_t gap = 0) {
    const bool finger = touchesFinger(e.kind);
    const unsigned gapCode = gap < 3 ? static_cast<unsigned>(gap) : 3;
    // A negative id, or one of 3 and up, takes code 3 and is written out in full. A report without
    // a finger must leave 0 here, since readEvent refuses anything else.
    const unsigned fingerCode = finger && e.fingerId >= 0 && e.fingerId < 3 ? static_cast<unsigned>(e.fingerId) : finger ? 3 : 0;
    w.u8(static_cast<uint8_t>(e.kind | gapCode << 4 | fingerCode << 6));
    if (gapCode == 3) w.varint(gap);
    if (finger && fingerCode == 3) w.sint(e.fingerId);
    // Up has no position and leaves `last` alone, so the next Down is still guessed from the drag
    // before it.
    switch (e.kind) {
        case Input::Event::Down:
        case Input::Event::Move:
        {
            // Positions by their bit patterns, as the miss of that guess: exact, and small
            // for a steady drag.
            const int64_t x = bitCast<int32_t>(e.position.x), y = bitCast<int32_t>(e.position.y);
            w.sint(x - (last.x + last.dx));
            w.sint(y - (last.y + last.dy));
            // The right side is built whole before it is assigned, so the two differences still
            // use the previous position.
            last = {x, y, x - last.x, y - last.y};
            break;
        }
        case Input::Event::KeyDown:
        case Input::Event::KeyUp:
        case Input::Event::Type: w.str(e.text); break;
        default: break;
    }
}

// A null `gap` marks a report from the pending list, which belongs to no frame. On failure the
// event comes back partly filled, and callers have to check the Reader before relying on it.
Input::Event readEvent(Reader& r, Track& last, uint64_t* gap = nullptr) {
    Input::Event e;
    const uint8_t head = r.u8();
    const uint8_t kind = head & 15;
    // Checked before the cast, so the enum never receives a number past the last kind.
    if (kind > Input::Event::Return) {
        r.fail("unknown input report kind " + std::to_string(kind));
        return e;
    }
    e.kind = static_cast<Input::Event::Kind>(kind);
    const unsigned gapCode = (head >> 4) & 3, fingerCode = head >> 6;
    const uint64_t frames = gapCode == 3 ? r.varint() : gapCode;
    // The pending list is written with the default gap of 0, so any other number there means a
    // damaged file.
    if (gap) *gap = frames;
    else if (frames != 0) r.fail("a pending input report names a frame");
    if (touchesFinger(e.kind)) e.fingerId = fingerCode == 3 ? r.i32() : static_cast<int>(fingerCode);
    else if (fingerCode != 0) r.fail("an input report of no finger names one");
    auto coordinate = [&r](int64_t guess) {
        // The guess is the last position plus one more move, at most about three times the 32-bit
        // range. A miss beyond four times that range cannot lead back to a 32-bit pattern and is
        // replaced by INT64_MAX, which the next check refuses without the addition being done.
        const int64_t miss = r.sint();
        // Kept in range at every step, so nothing here can overflow.
        const int64_t bits = miss < INT32_MIN * 4LL || miss > INT32_MAX * 4LL ? INT64_MAX : guess + miss;
        // fail() does not leave the function, so 0 is returned to keep the casts and `last` within
        // 32 bits.
        if (bits < INT32_MIN || bits > INT32_MAX) {
            r.fail("a position is out of range");
            return int64_t{0};
        }
        return bits;
    };
    switch (e.kind) {
        case Input::Event::Down:
        case Input::Event::Move: {
            const int64_t x = coordinate(last.x + last.dx), y = coordinate(last.y + last.dy);
            e.position = {bitCast<float>(static_cast<int32_t>(x)), bitCast<float>(static_cast<int32_t>(y))};
            // Infinities and NaN have bit patterns that fit the integer range, so they need this
            // check of their own.
            if (!std::isfinite(e.position.x) || !std::isfinite(e.position.y)) r.fail("a touch position is not a number");
            last = {x, y, x - last.x, y - last.y};
            break;
        }
        case Input::Event::KeyDown:
        case Input::Event::KeyUp:
        case Input::Event::Type: e.text = r.str(); break;
        default: break;
    }
    return e;
}

// The carry is not part of Time but travels as the last of the six doubles; readClocks takes them
// in the same order.
void writeClocks(Writer& w, const Time& t, double carry) {
    w.f32(t.timeScale);
    w.f32(t.deltaTime);
    w.f32(t.unscaledDeltaTime);
    for (double d : {t.time, t.unscaledTime, t.timeSinceLevelLoad, t.realtimeSinceStartup, t.physicsTime, carry}) w.f64(d);
    w.sint(t.frameCount);
    w.sint(t.physicsStepCount);
}

void readClocks(Reader& r, Time& t, double& carry) {
    t.timeScale = r.f32();
    t.deltaTime = r.f32();
    t.unscaledDeltaTime = r.f32();
    for (double* d : {&t.time, &t.unscaledTime, &t.timeSinceLevelLoad, &t.realtimeSinceStartup, &t.physicsTime, &carry})
        *d = r.f64();
    t.frameCount = r.sint();
    t.physicsStepCount = r.sint();
    // This comes before the limits below because a NaN compares false with everything and would
    // pass a plain d > limit.
    for (double d : {double(t.timeScale), double(t.deltaTime), double(t.unscaledDeltaTime), t.time, t.unscaledTime,
                     t.timeSinceLevelLoad, t.realtimeSinceStartup, t.physicsTime, carry})
        if (!std::isfinite(d) || d < 0) r.fail("a clock is negative or not a number");
    if (!r.ok()) return;
    // Only what a real run starts from: past these a frame could run a physics step
    // forever (a carry that subtracting a step never brings down) or overflow a count.
    for (double d : {t.time, t.unscaledTime, t.realtimeSinceStartup, t.physicsTime})
        if (d > Replay::kMaxClock) r.fail("a clock is further on than any process runs");
    if (t.timeScale > Replay::kMaxTimeScale) r.fail("the time scale is beyond any the game sets");
    // Both limits allow a tenth of a percent extra. deltaTime is the scaled step, so its limit is
    // also multiplied by the largest time scale.
    if (t.unscaledDeltaTime > Time::kMaxFrameTime * 1.001f ||
        t.deltaTime > Time::kMaxFrameTime * Replay::kMaxTimeScale * 1.001f)
        r.fail("a frame's time step is longer than a frame may take");
    // This clock is absent from the kMaxClock loop because its own limit of one second is far
    // tighter.
    if (t.timeSinceLevelLoad > 1) r.fail("the run's scene has run before it started");
    if (carry > Time::kPhysicsStep) r.fail("the physics step's carry is more than a step");
    if (t.frameCount < 0 || t.frameCount > Replay::kMaxCount || t.physicsStepCount < 0 ||
        t.physicsStepCount > Replay::kMaxCount)
        r.fail("a frame or physics step count is out of range");
}

void writeScreen(Writer& w, const Screen& s) {
    w.sint(s.width);
    w.sint(s.height);
    w.f32(s.dpi);
    w.sint(s.refreshRate);
    for (float f : {s.safeArea.x, s.safeArea.y, s.safeArea.width, s.safeArea.height}) w.f32(f);
    w.u8(static_cast<uint8_t>(s.orientation));
}

void readScreen(Reader& r, Screen& s) {
    s.width = r.i32();
    s.height = r.i32();
    s.dpi = r.f32();
    s.refreshRate = r.i32();
    for (float* f : {&s.safeArea.x, &s.safeArea.y, &s.safeArea.width, &s.safeArea.height}) *f = r.f32();
    // Kept as a raw byte until the end. An unknown value is still cast after fail(), which is
    // harmless only because decodeReplay throws the whole result away.
    uint8_t o = r.u8();
    if (o > static_cast<uint8_t>(ScreenOrientation::LandscapeRight)) r.fail("unknown screen orientation");
    if (s.width < 1 || s.height < 1 || s.width > kMaxScreenSide || s.height > kMaxScreenSide)
        r.fail("the screen size is out of range");
    for (float f : {s.dpi, s.safeArea.x, s.safeArea.y, s.safeArea.width, s.safeArea.height})
        if (!std::isfinite(f)) r.fail("the screen's density or safe area is not a number");
    s.orientation = static_cast<ScreenOrientation>(o);
}

// Four lists, each led by its count, in the order fingers, keys, typed text, pending reports.
void writeInput(Writer& w, const Input::State& s) {
    w.varint(s.fingers.size());
    for (const auto& f : s.fingers) {
        w.sint(f.id);
        for (float v : {f.position.x, f.position.y, f.lastFramePosition.x, f.lastFramePosition.y}) w.f32(v);
        // One bit for each flag, the lowest first: a finger that is down with endedShown set gives
        // 1 + 4 = 5. readInput takes the bits apart with the same masks.
        w.u8(static_cast<uint8_t>(f.down | f.reported << 1 | f.endedShown << 2 | f.canceled << 3));
    }
    w.varint(s.keys.size());
    for (const auto& k : s.keys) {
        w.str(k.name);
        w.u8(static_cast<uint8_t>(k.down | k.pressedSinceFrame << 1 | k.frameDown << 2 | k.prevFrameDown << 3));
    }
    w.varint(s.pendingText.size());
    for (const auto& t : s.pendingText) {
        w.u8(static_cast<uint8_t>(t.kind));
        w.str(t.text);
    }
    w.varint(s.pendingEvents.size());
    // The pending reports have a Track of their own, starting at zero and not shared with the
    // run's reports in encodeReplay.
    Track last;
    for (const auto& e : s.pendingEvents) writeEvent(w, e, last);
}

// Fingers and keys both pack four flags, so a byte above 15 has bits that neither uses.
uint8_t bitsField(Reader& r) {
    uint8_t b = r.u8();
    if (b > 15) r.fail("unknown input state flags");
    return b;
}

void readInput(Reader& r, Input::State& s) {
    s = {};
    // Six is the least a finger can take: its id, four coordinates and the flags, at one byte
    // each.
    size_t n = r.count("fingers", kMaxListed, 6);
    for (size_t i = 0; i < n && r.ok(); ++i) {
        Input::Finger f{};
        f.id = r.i32();
        for (float* v : {&f.position.x, &f.position.y, &f.lastFramePosition.x, &f.lastFramePosition.y}) {
            *v = r.f32();
            if (!std::isfinite(*v)) r.fail("a finger's position is not a number");
        }
        uint8_t b = bitsField(r);
        f.down = b & 1;
        f.reported = b & 2;
        f.endedShown = b & 4;
        f.canceled = b & 8;
        s.fingers.push_back(f);
    }
    // Two bytes at least: the length of an empty name and the flags.
    n = r.count("keys", kMaxListed, 2);
    for (size_t i = 0; i < n && r.ok(); ++i) {
        Input::Key k;
        k.name = r.str();
        uint8_t b = bitsField(r);
        k.down = b & 1;
        k.pressedSinceFrame = b & 2;
        k.frameDown = b & 4;
        k.prevFrameDown = b & 8;
        s.keys.push_back(std::move(k));
    }
    n = r.count("typed entries", kMaxListed, 2);
    for (size_t i = 0; i < n && r.ok(); ++i) {
        Input::TextEntry t;
        uint8_t kind = r.u8();
        if (kind > Input::TextEntry::Return) r.fail("unknown typed entry kind");
        t.kind = static_cast<Input::TextEntry::Kind>(kind);
        t.text = r.str();
        s.pendingText.push_back(std::move(t));
    }
    // The default minimum of one byte fits here, as an Up of finger 0, 1 or 2 is nothing but its
    // head byte.
    n = r.count("pending input reports", kMaxListed);
    Track last;
    for (size_t i = 0; i < n && r.ok(); ++i) s.pendingEvents.push_back(readEvent(r, last));
}

void writeRecord(Writer& w, const std::vector<StoreEntry>& record) {
    w.varint(record.size());
    for (const auto& e : record) {
        w.str(e.key);
        w.u8(static_cast<uint8_t>(e.value.type));
        switch (e.value.type) {
            case StoreType::Int: w.sint(e.value.i); break;
            case StoreType::Float: w.f32(e.value.f); break;
            case StoreType::String: w.str(e.value.s); break;
        }
    }
}

void readRecord(Reader& r, std::vector<StoreEntry>& record) {
    record.clear();
    // Three bytes at least: the key's length, the type and a value of one byte or more. With the
    // cap this keeps the reserve below to 65536 entries.
    size_t n = r.count("record entries", kMaxRecordEntries, 3);
    record.reserve(n);
    for (size_t i = 0; i < n && r.ok(); ++i) {
        StoreEntry e;
        e.key = r.str();
        uint8_t type = r.u8();
        // These numbers must stay equal to the StoreType values that writeRecord casts to a byte.
        switch (type) {
            case 1: e.value = StoreValue::ofInt(r.i32()); break;
            case 2: e.value = StoreValue::ofFloat(r.f32()); break;
            case 3: e.value = StoreValue::ofString(r.str()); break;
            default: r.fail("record entry '" + e.key + "' has unknown type " + std::to_string(type)); break;
        }
        record.push_back(std::move(e));
    }
}

}  // namespace

// Decodes each character and refuses the text at the first bad one; an empty text is valid. The
// bytes c3 a9 give 3 << 6 | 0x29 = 0xe9, which passes. The bytes c0 af give 0x2f, which is below
// the 0x80 a two-byte form must reach, so they are refused.
bool validUtf8(std::string_view text) {
    // Unsigned, so that bytes from 0x80 up do not turn negative in the comparison with 0x80.
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        // `more` is the number of bytes after the lead and `least` the smallest code point that
        // needs that length.
        int more = 0;
        uint32_t cp = 0, least = 0;
        if ((c & 0xe0) == 0xc0) more = 1, cp = c & 0x1f, least = 0x80;
        else if ((c & 0xf0) == 0xe0) more = 2, cp = c & 0x0f, least = 0x800;
        else if ((c & 0xf8) == 0xf0) more = 3, cp = c & 0x07, least = 0x10000;
        else return false;
        // The lead and `more` bytes after it must all be present: with 2 bytes left and `more` at
        // 2 the character is cut off. This keeps p[i] below from reading past the end.
        if (end - p <= more) return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xc0) != 0x80) return false;
            cp = cp << 6 | (p[i] & 0x3f);
        }
        // No overlong forms, no surrogates, nothing past U+10FFFF.
        if (cp < least || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
        p += more + 1;
    }
    return true;
}

// Summed in 64 bits, since each run's count alone may reach the 32-bit maximum.
uint64_t Replay::frameCount() const {
    uint64_t n = 0;
    for (const auto& s : steps) n += s.count;
    return n;
}

double Replay::seconds() const {
    double t = 0;
    for (const auto& s : steps) t += s.seconds * s.count;
    return t;
}

// Equal frame times in a row share one entry: 0.016, 0.016, 0.017 become {2, 0.016} and {1,
// 0.017}. Times are compared by their bits, so 0.0 and -0.0 stay apart and playback gets exactly
// what was recorded. A full counter starts a new entry instead of wrapping.
void Replay::addStep(double seconds) {
    if (!steps.empty() && steps.back().count < UINT32_MAX &&
        bitCast<uint64_t>(steps.back().seconds) == bitCast<uint64_t>(seconds)) {
        ++steps.back().count;
        return;
    }
    steps.push_back({1, seconds});
}

// The order of these calls is the file format. A field added, moved or dropped here needs the same
// change in decodeReplay.
std::string encodeReplay(const Replay& r) {
    Writer w;
    w.bytes(kMagic, 4);
    w.varint(r.format);
    w.str(r.gameVersion);
    w.u64(r.contentHash);
    w.u64(r.seed);
    w.str(r.scene);
    w.str(r.ship);
    w.str(r.daily);
    writeScreen(w, r.screen);
    writeClocks(w, r.clocks, r.physicsCarry);
    writeInput(w, r.input);
    writeRecord(w, r.record);

    w.varint(r.steps.size());
    for (const auto& s : r.steps) {
        w.varint(s.count);
        w.f64(s.seconds);
    }
    w.varint(r.reports.size());
    // Frames are written as distances, the first counted from frame 0: reports at frames 4, 4 and
    // 9 store 4, 0 and 5.
    uint64_t frame = 0;
    Track last;
    for (const auto& e : r.reports) {
        writeEvent(w, e.event, last, e.frame - frame);  // reports are in frame order
        frame = e.frame;
    }
    w.varint(r.resizes.size());
    // Resizes count from 0 again and must be in frame order too, because the unsigned difference
    // would wrap for an earlier frame.
    frame = 0;
    for (const auto& s : r.resizes) {
        w.varint(s.frame - frame);
        frame = s.frame;
        w.sint(s.width);
        w.sint(s.height);
    }

    w.flag(r.ended);
    w.varint(r.outcome.size());
    for (const auto& f : r.outcome) {
        w.str(f.name);
        w.sint(f.value);
    }
    w.u64(r.worldHash);
    // The hash is worked out before u64 appends it, so it covers everything from the magic to
    // worldHash but not its own eight bytes.
    w.u64(fnv1a(w.out));
    // `out` is a member, which a plain return would copy; the move hands over the buffer.
    return std::move(w.out);
}

namespace {

// The magic, the format version and the checksum, before any field is trusted: the body
// the checksum covers (magic included), or empty with `error` said.
std::string_view checkedBody(std::string_view bytes, std::string& error) {
    if (bytes.size() < 4 || std::memcmp(bytes.data(), kMagic, 4) != 0) {
        error = "not a replay (it does not start with VRPL)";
        return {};
    }
    Reader head(bytes.substr(4));
    uint64_t format = head.varint();
    if (!head.ok()) {
        error = "truncated replay (no format version)";
        return {};
    }
    // Tested before the checksum, so a replay of another format version is reported as that and
    // not as damaged.
    if (format != Replay::kFormat) {
        error = "replay format version " + std::to_string(format) + " is not supported (this game reads version " +
                std::to_string(Replay::kFormat) + ")";
        return {};
    }
    // Thirteen bytes is the least possible: the magic, one byte of version and the checksum. It
    // also keeps the subtraction of 8 below from wrapping.
    if (bytes.size() < 4 + 8 + 1) {
        error = "truncated replay";
        return {};
    }
    // A view into the caller's bytes, which have to outlive it.
    const std::string_view body = bytes.substr(0, bytes.size() - 8);
    Reader sum(bytes.substr(bytes.size() - 8));
    if (sum.u64() != fnv1a(body)) {
        error = "damaged replay (its checksum does not match: truncated or altered)";
        return {};
    }
    return body;
}

// The frame times, run-length coded: the frames they make, bounded by the seconds they
// add up to.
uint64_t readSteps(Reader& r, std::vector<Replay::Steps>& steps) {
    // Nine bytes at least: one for the count and eight for the time.
    size_t n = r.count("frame time runs", Replay::kMaxFrames, 9);
    steps.reserve(n);
    uint64_t frames = 0;
    double played = 0;
    for (size_t i = 0; i < n && r.ok(); ++i) {
        uint64_t count = r.varint();
        double seconds = r.f64();
        // The order of the tests matters: once the count is known to fit 32 bits, adding it to
        // `frames` cannot wrap, and the cast below loses nothing.
        if (count == 0 || count > UINT32_MAX || frames + count > Replay::kMaxFrames) {
            r.fail("a run of frame times is empty or too long");
            break;
        }
        // Written as a negation so that a NaN, which fails both comparisons, is refused as well.
        if (!(seconds >= 0 && seconds <= 1)) {
            r.fail("a frame time is not between 0 and 1 second");
            break;
        }
        frames += count;
        played += seconds * static_cast<double>(count);
        steps.push_back({static_cast<uint32_t>(count), seconds});
    }
    // The frames a run of that length can have: what a check plays is bounded by it.
    if (r.ok() && played > Replay::kMaxSeconds) r.fail("the run is longer than any run (" + std::to_string(static_cast<int>(Replay::kMaxSeconds / 3600)) + " hours)");
    // The spare frames let through a short run whose frame times are all 0: with `played` at 0, up
    // to kSpareFrames frames are accepted.
    if (r.ok() && static_cast<double>(frames) > played * Replay::kMaxFramesPerSecond + Replay::kSpareFrames)
        r.fail(std::to_string(frames) + " frames are more than " + std::to_string(played) + " seconds of play can have");
    return frames;
}

// The input reports, each within the run's `frames`; never more than memory the file's
// size (`fileBytes`) allows.
void readReports(Reader& r, uint64_t frames, size_t fileBytes, std::vector<Replay::Report>& reports) {
    // A report may take a single byte in the file but sizeof(Report) in memory, so the cap is
    // worked out from the memory allowed for each byte of the file.
    size_t n = r.count("input reports", Replay::kMemoryPerByte * fileBytes / sizeof(Replay::Report));
    reports.reserve(std::min<size_t>(n, 1 << 16));  // grows with what is really there
    uint64_t frame = 0;
    Track last;
    for (size_t i = 0; i < n && r.ok(); ++i) {
        uint64_t gap = 0;
        Input::Event e = readEvent(r, last, &gap);
        frame += gap;
        // The gap is tested by itself because the sum can wrap: at frame 5 a gap of 2^64 - 3 lands
        // on frame 2, which would look valid.
        if (r.ok() && (gap > frames || frame >= frames)) {
            r.fail("an input report comes after the last frame");
            break;
        }
        reports.push_back({frame, std::move(e)});
    }
}

void readResizes(Reader& r, uint64_t frames, std::vector<Replay::Resize>& resizes) {
    // Three bytes at least: the distance in frames, the width and the height.
    size_t n = r.count("screen changes", Replay::kMaxFrames, 3);
    resizes.reserve(n);
    uint64_t frame = 0;
    for (size_t i = 0; i < n && r.ok(); ++i) {
        frame += r.varint();
        // The braces matter: they evaluate left to right, so the width is read before the height.
        // Arguments in parentheses would have no fixed order.
        Replay::Resize s{frame, r.i32(), r.i32()};
        if (frame >= frames || s.width <= 0 || s.height <= 0 || s.width > kMaxScreenSide || s.height > kMaxScreenSide) {
            r.fail("a screen change is out of range");
            break;
        }
        resizes.push_back(s);
    }
}

void readOutcome(Reader& r, std::vector<ReplayFigure>& outcome) {
    // Two bytes at least: the length of an empty name and the value.
    size_t n = r.count("outcome figures", kMaxListed, 2);
    for (size_t i = 0; i < n && r.ok(); ++i) {
        ReplayFigure f;
        f.name = r.str();
        f.value = r.sint();
        outcome.push_back(std::move(f));
    }
}

}  // namespace

bool decodeReplay(std::string_view bytes, Replay& out, std::string& error) {
    out = Replay{};
    const std::string_view body = checkedBody(bytes, error);
    if (body.empty()) return false;
    // Only the magic is skipped, so the version, already checked, is read a second time. The
    // checksum is not in `body`, so left() counts nothing but fields.
    Reader r(body.substr(4));
    out.format = static_cast<uint32_t>(r.varint());
    out.gameVersion = r.str();
    out.contentHash = r.u64();
    out.seed = r.u64();
    out.scene = r.str();
    out.ship = r.str();
    out.daily = r.str();
    readScreen(r, out.screen);
    readClocks(r, out.clocks, out.physicsCarry);
    readInput(r, out.input);
    readRecord(r, out.record);
    // The steps have to come before the reports and resizes, whose frames are checked against this
    // total.
    const uint64_t frames = readSteps(r, out.steps);
    readReports(r, frames, bytes.size(), out.reports);
    readResizes(r, frames, out.resizes);
    out.ended = r.flag();
    readOutcome(r, out.outcome);
    out.worldHash = r.u64();
    // Each byte must be accounted for; without this, extra data under a matching checksum would go
    // unnoticed.
    if (r.ok() && r.left() != 0) r.fail(std::to_string(r.left()) + " bytes follow the replay");
    if (!r.ok()) {
        error = "damaged replay: " + r.error();
        // Drops whatever was filled in before the failure, so the caller never gets half a replay.
        out = Replay{};
        return false;
    }
    return true;
}

bool readReplayFile(const std::string& path, Replay& out, std::string& error) {
    out = Replay{};
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        error = path + ": cannot be read (" + ec.message() + ")";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    // The magic first: a file of anything else is not read on.
    char magic[4] = {};
    in.read(magic, 4);
    // A file shorter than four bytes is neither unopened nor bad(); it goes on to the gcount()
    // test and is reported as not a replay.
    if (!in.is_open() || in.bad()) {
        error = path + ": cannot be read";
        return false;
    }
    if (in.gcount() < 4 || std::memcmp(magic, kMagic, 4) != 0) {
        error = path + ": not a replay (it does not start with VRPL)";
        return false;
    }
    // Refused before the buffer is allocated, since the buffer is as large as the file.
    if (size > Replay::kMaxFileBytes) {
        error = path + ": damaged replay (" + std::to_string(size) + " bytes, more than any run's " +
                std::to_string(Replay::kMaxFileBytes) + ")";
        return false;
    }
    std::string bytes(static_cast<size_t>(size), '\0');
    std::memcpy(bytes.data(), magic, 4);
    // Asks for exactly the rest of the measured size and then expects the end: a file that shrank
    // fails the read, and one that grew fails the peek.
    if (!in.read(bytes.data() + 4, static_cast<std::streamsize>(size - 4)) || in.peek() != EOF) {
        error = path + ": cannot be read (it changed while being read)";
        return false;
    }
    if (!decodeReplay(bytes, out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

namespace {

// write() may take fewer bytes than it is given, so each round goes on from `done`. An interrupted
// call is repeated, while a result of 0 counts as failure so that the loop cannot spin. With no
// bytes to write it returns true at once.
bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads errno as it stands, so it must be called before another system call can change it.
std::string reason() { return std::strerror(errno); }

}  // namespace

// Writes path + ".part" in full, then gives it the final name, so a reader never finds a
// half-written file under `path`. An existing file of that name makes the call fail.
bool writeReplayFile(const std::string& path, const Replay& replay, std::string& error, std::uint64_t keepFree) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder = fs::path(path).parent_path();
    // The result is not looked at, because a folder that could not be made shows up when the open
    // below fails.
    fs::create_directories(folder, ec);
    const std::string temp = path + ".part";
    const std::string bytes = encodeReplay(replay);
    if (keepFree > 0) {
        const fs::space_info room = fs::space(folder.empty() ? fs::path(".") : folder, ec);
        // The replay's own size counts too: to keep 1000000 bytes free with a replay of 200000,
        // there must be 1200000 available. If the free space cannot be found out, the write goes
        // ahead; a keepFree of 0 skips the check.
        if (!ec && room.available < keepFree + bytes.size()) {
            error = path + ": not written, to leave the disk's last " + std::to_string(keepFree / 1024) +
                    " KB to the record (" + std::to_string(room.available / 1024) + " KB free)";
            return false;
        }
    }
    // Made afresh, never opened through whatever already has the name: a crash's
    // left-over goes, and so does a link planted there, without touching what it points at.
    int fd = -1;
    // The second try is only for a name that was already taken: the first removes it, and if it is
    // back again the write gives up.
    for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EEXIST && attempt == 0) ::unlink(temp.c_str());
    }
    if (fd < 0) {
        error = temp + ": cannot be created (" + reason() + ")";
        return false;
    }
    // Synced before it is put in place: the record names it in a durable commit next.
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    if (!ok) error = temp + ": cannot be written (" + reason() + ")";
    // close() can report a write error that came late, so it counts as a failure. After an earlier
    // failure the first message is kept.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = temp + ": cannot be written (" + reason() + ")";
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // Put in place without replacing anything: a file of that name is another run's.
    if (::link(temp.c_str(), path.c_str()) != 0) {
        // Saved at once, since the calls that follow may change errno.
        const int linkError = errno;
        // A file system without hard links: the name is checked, then taken.
        const bool noLinks = linkError == EPERM || linkError == ENOSYS || linkError == EOPNOTSUPP || linkError == EMLINK;
        // symlink_status does not follow links, so even one that points nowhere counts as a file
        // of that name.
        if (!noLinks || fs::symlink_status(path, ec).type() != fs::file_type::not_found) {
            error = path + ": cannot be put in place (" +
                    (noLinks || linkError == EEXIST ? std::string("a file of that name exists") : std::strerror(linkError)) +
                    ")";
            ::unlink(temp.c_str());
            return false;
        }
        // rename() replaces an existing target, which is why the name was looked up just before.
        if (::rename(temp.c_str(), path.c_str()) != 0) {
            error = path + ": cannot be put in place (" + reason() + ")";
            ::unlink(temp.c_str());
            return false;
        }
    } else {
        ::unlink(temp.c_str());
    }
    // Syncing the folder makes the new name itself last through a crash. A failure here does not
    // change the result, as the file is complete and in place already.
    const int dirFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

// Returns an empty text when both lists hold the same names and values. Their order does not
// matter, though the recorded order decides which difference is named first.
std::string firstDifference(const std::vector<ReplayFigure>& recorded, const std::vector<ReplayFigure>& replayed) {
    for (size_t i = 0; i < recorded.size(); ++i) {
        const ReplayFigure& a = recorded[i];
        // The search does not stop at a match, so of several replayed figures with one name the
        // last is compared.
        const ReplayFigure* b = nullptr;
        for (const auto& f : replayed)
            if (f.name == a.name) b = &f;
        if (!b) return a.name + ": recorded " + std::to_string(a.value) + ", missing from the replayed run";
        if (b->value != a.value)
            return a.name + ": recorded " + std::to_string(a.value) + ", replayed " + std::to_string(b->value);
    }
    // The first pass cannot see names that occur only in the replayed run, so this one looks the
    // other way round.
    for (const auto& f : replayed) {
        bool known = false;
        for (const auto& a : recorded) known = known || a.name == f.name;
        if (!known) return f.name + ": not recorded, replayed " + std::to_string(f.value);
    }
    return {};
}

// Chains one hash through the objects, the random state and the clocks, so the order of the
// objects counts as well. Values go in as they lie in memory: 0.0 and -0.0 give different hashes,
// and so would a machine with another byte order.
uint64_t worldHash(World& world) {
    uint64_t h = kGameHashStart;
    auto mix = [&h](const void* p, size_t n) { h = fnv1a(p, n, h); };
    for (const auto& o : world.scene().objects()) {
        // Skipped so that the result does not depend on whether a destroyed object is still in the
        // list.
        if (o->isDestroyed()) continue;
        mix(o->name.data(), o->name.size());
        const bool active = o->activeInHierarchy();
        mix(&active, 1);
        const Vec3 p = o->localPosition(), s = o->localScale();
        const Quat q = o->localRotation();
        // Copied into a plain array so that exactly ten floats are hashed, whatever the layout or
        // padding of Vec3 and Quat.
        const float v[10] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z};
        mix(v, sizeof v);
    }
    // Tells apart two worlds that look the same but whose random generators have reached different
    // states.
    const uint64_t state = world.random().state();
    mix(&state, sizeof state);
    const Time& t = world.time();
    const double clocks[2] = {t.time, t.realtimeSinceStartup};
    mix(clocks, sizeof clocks);
    mix(&t.frameCount, sizeof t.frameCount);
    return h;
}

}  // namespace engine
