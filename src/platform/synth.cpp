/*
 * Reads JSON descriptions of sound effects and looping music and renders them into buffers of
 * float samples. Fields checks each JSON object, collects errors and fills a description, and the
 * loader renders only descriptions that were read without error. Effects, their layers and music
 * notes are all reduced to Tones, which addTone sums into one zeroed buffer; limitPeak runs last,
 * once everything is mixed. Music is rendered one track per MusicMaker::step, so a caller can
 * spread the work, and the loader can hand music back as descriptions to be made later. Seeds are
 * derived from names and positions, so equal input gives equal samples.
 */
#include "platform/synth.h"

#include "platform/data_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

#include "platform/hash.h"
#include "platform/random.h"

namespace engine {

namespace {

using nlohmann::json;

constexpr double kTwoPi = 6.28318530717958647692;
constexpr double kRate = kAudioSampleRate;
constexpr float kMaxSoundSeconds = 10.0f;
constexpr float kMaxMusicSeconds = 120.0f;
constexpr int kMaxLayerDepth = 3;  // a sound, its layers and theirs
constexpr int kMaxListSize = 16;
// A description loud enough to clip is scaled down to this peak instead.
constexpr float kPeakLimit = 0.99f;

// The order must match the Wave enum, because Fields::wave casts the index found here straight to
// a Wave.
constexpr const char* kWaveNames[] = {"square", "sine", "triangle", "saw", "noise"};

// With %g a limit of 10.0f prints as "10" and 0.5 as "0.5", at six significant digits.
std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// A hash of 0 becomes 1, since 0 in a description is what synthesize and MusicMaker::step read as
// "no seed given".
uint32_t hashName(const std::string& s) {
    const uint32_t h = fnv1a32(s);
    return h ? h : 1u;
}

// Derives the seed of a layer, track or note from its parent's. Both multipliers are odd and the
// shifts are reversible, so for one seed two different salts never give the same result. Callers
// count their salts from 1.
uint32_t mixSeed(uint32_t seed, uint32_t salt) {
    uint32_t h = seed ^ (salt * 0x9E3779B9u);
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    return h;
}

// The fields of one JSON object, read through the file's DataReader (one error line per
// problem), with the ranges a sound allows; the keys it has seen are noted so the rest
// can be reported as unknown.
class Fields {
public:
    // Holds references only, so the JSON object and the reader must outlive this. After a failure
    // here callers stop at isObject() instead of reading fields.
    Fields(const json& obj, DataReader& reader, const std::string& path) : obj_(obj), reader_(reader), path_(path) {
        if (!obj_.is_object()) fail(path_, "must be an object");
    }
    bool isObject() const { return obj_.is_object(); }
    bool ok() const { return ok_; }
    // A nested reader has already said what is wrong.
    void markFailed() { ok_ = false; }
    std::string at(const std::string& key) const { return path_ + "/" + DataReader::key(key); }

    // ok_ only ever goes from true to false. Reading carries on after a failure, so one pass can
    // report several problems in the same object.
    void fail(const std::string& path, const std::string& message) {
        reader_.error(path, message);
        ok_ = false;
    }

    // Notes the key even when it is absent, and every typed reader goes through here. An absent
    // optional key gives nullptr without an error, and the reader then leaves its output at the
    // default it already had.
    const json* take(const char* key, bool required) {
        known_.push_back(key);
        auto it = obj_.find(key);
        if (it == obj_.end()) {
            if (required) fail(at(key), "missing");
            return nullptr;
        }
        return &*it;
    }

    // [lo, hi], or (lo, hi] when openLow.
    void number(const char* key, float& out, float lo, float hi, bool required = false, bool openLow = false) {
        const json* v = take(key, required);
        if (!v) return;
        if (!v->is_number()) return fail(at(key), "must be a number");
        const double d = v->get<double>();
        // Compared as double before narrowing, and written as negated conditions so that a NaN
        // would fail as well. A refused value leaves out untouched.
        if (!(openLow ? d > lo : d >= lo) || !(d <= hi)) {
            return fail(at(key), std::string("must be ") + (openLow ? "greater than " : "at least ") + num(lo) +
                                     " and at most " + num(hi) + ", got " + num(d));
        }
        out = static_cast<float>(d);
    }

    void integer(const char* key, int& out, int lo, int hi, bool required = false) {
        const json* v = take(key, required);
        if (!v) return;
        // A number written as 4.0 is refused too, since nlohmann json stores it as floating point.
        if (!v->is_number_integer()) return fail(at(key), "must be a whole number");
        int64_t d = 0;
        if (!wholeNumber(*v, d) || d < lo || d > hi)  // 2^64 - 1 is no -1
            return fail(at(key), "must be from " + num(lo) + " to " + num(hi) + ", got " + v->dump());
        out = static_cast<int>(d);
    }

    void name(const char* key, std::string& out) {
        const json* v = take(key, true);
        if (!v) return;
        if (!v->is_string() || v->get<std::string>().empty()) return fail(at(key), "must be a non-empty string");
        out = v->get<std::string>();
    }

    void wave(const char* key, Wave& out) {
        const json* v = take(key, true);
        if (!v) return;
        if (!v->is_string()) return fail(at(key), "must be a string");
        const std::string s = v->get<std::string>();
        for (size_t i = 0; i < std::size(kWaveNames); ++i) {
            if (s == kWaveNames[i]) {
                out = static_cast<Wave>(i);
                return;
            }
        }
        fail(at(key), "unknown wave \"" + s + "\" (square, sine, triangle, saw or noise)");
    }

    // Negative numbers are stored as signed and so fail is_number_unsigned. 0 is accepted and has
    // the same effect as leaving the seed out.
    void seed(const char* key, uint32_t& out) {
        const json* v = take(key, false);
        if (!v) return;
        if (!v->is_number_unsigned() || v->get<uint64_t>() > 0xFFFFFFFFull)
            return fail(at(key), "must be a whole number from 0 to 4294967295");
        out = static_cast<uint32_t>(v->get<uint64_t>());
    }

    // A list of at most kMaxListSize entries; nullptr when absent or wrong.
    const json* list(const char* key, bool required) {
        const json* v = take(key, required);
        if (!v) return nullptr;
        if (!v->is_array()) {
            fail(at(key), "must be a list");
            return nullptr;
        }
        if (v->size() > static_cast<size_t>(kMaxListSize)) {
            fail(at(key), "has " + std::to_string(v->size()) + " entries; at most " + std::to_string(kMaxListSize));
            return nullptr;
        }
        return v;
    }

    // Call this last: a key that has not yet gone through take() would be reported as unknown.
    void finish() {
        // Asking an iterator for key() throws on anything but an object, and the constructor has
        // already reported that case.
        if (!obj_.is_object()) return;
        for (auto it = obj_.begin(); it != obj_.end(); ++it)
            if (std::find(known_.begin(), known_.end(), it.key()) == known_.end()) fail(at(it.key()), "unknown field");
    }

private:
    const json& obj_;
    DataReader& reader_;
    std::string path_;
    std::vector<std::string> known_;
    bool ok_ = true;
};

// ---- synthesis ---------------------------------------------------------------------

// One enveloped oscillator, the building block of effects and of every music note.
struct Tone {
    Wave wave = Wave::Sine;
    // The pitch moves from startHz to endHz during glideSeconds and then stays there. With
    // glideSeconds at 0 the tone is at endHz throughout and startHz is not used.
    double startHz = 440, endHz = 440, glideSeconds = 0;
    float attack = 0, decay = 0, sustain = 1;
    float releaseStart = 0, release = 0;  // the tone lasts releaseStart + release
    float volume = 1;
    // The depth is in semitones to either side of the pitch: 12 swings between half and double the
    // frequency.
    float vibratoHz = 0, vibratoDepth = 0;
    // The part of each cycle for which a square wave is high; the other waves ignore it.
    float duty = 0.5f;
    uint32_t seed = 1;

    // The envelope before release. With attack 0.1, decay 0.2 and sustain 0.5, it is 0.5 at 0.05
    // s, 0.75 at 0.2 s and 0.5 from 0.3 s on. The order of the tests also avoids dividing by zero:
    // an attack or decay of 0 makes its own branch unreachable for t from 0 up.
    float level(float t) const {
        if (t < attack) return t / attack;
        if (t < attack + decay) return 1.0f - (1.0f - sustain) * (t - attack) / decay;
        return sustain;
    }
};

// A tone with the oscillator and envelope of an effect or a music track.
template <class T>
Tone voiced(const T& d) {
    // Pitch, glide, releaseStart and seed are left at their defaults for the caller to set, as
    // effects and notes time them differently.
    Tone t;
    t.wave = d.wave;
    t.attack = d.attack;
    t.decay = d.decay;
    t.sustain = d.sustain;
    t.release = d.release;
    t.volume = d.volume;
    t.vibratoHz = d.vibratoHz;
    t.vibratoDepth = d.vibratoDepth;
    t.duty = d.duty;
    return t;
}

// Band-limits the steps of square and saw waves, which would otherwise alias harshly.
double polyBlep(double t, double dt) {
    // t is the phase since the step, from 0 to 1, and dt the phase one sample covers. Only the
    // samples within dt of the step are changed: with dt 0.1, t = 0.95 gives 0.25 and t = 0.05
    // gives -0.25. Subtracting that from a saw turns 0.9 and -0.9 into 0.65 and -0.65, which
    // softens the jump.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// sin(2 pi x) for x in [0, 1], from a table: libm's sine dominated start-up time.
constexpr int kSineTableSize = 4096;
// Built on first use; initialisation of a function's static is thread-safe in C++. The one extra
// entry at the end gives sineOfCycle a right-hand neighbour for the last interval.
const float* sineTable() {
    static const std::vector<float> table = [] {
        std::vector<float> t(kSineTableSize + 1);
        for (int i = 0; i <= kSineTableSize; ++i) t[size_t(i)] = static_cast<float>(std::sin(kTwoPi * i / kSineTableSize));
        return t;
    }();
    return table.data();
}

// Interpolates linearly between two entries. addTone wraps its phases back below 1, so i is at
// most 4095 and i + 1 stays inside the table.
float sineOfCycle(const float* table, double x) {
    const double pos = x * kSineTableSize;
    const int i = static_cast<int>(pos);
    const float frac = static_cast<float>(pos - i);
    return table[i] + (table[i + 1] - table[i]) * frac;
}

// Adds `t` into `out` from `startFrame` on; with `wrap`, what runs past the end continues
// at the start (music loops).
void addTone(const Tone& t, std::vector<float>& out, int channels, int64_t startFrame, float gainL, float gainR,
             bool wrap) {
    // With two channels the samples are interleaved left and right, so positions are counted in
    // frames and multiplied by channels only when writing.
    const auto total = static_cast<int64_t>(out.size()) / channels;
    const auto frames = static_cast<int64_t>(std::lround((t.releaseStart + t.release) * kRate));
    // An empty buffer would otherwise mean a modulo by zero when wrapping.
    if (total <= 0) return;
    const float* sine = sineTable();
    Random rng(t.seed);
    const double glideFrames = t.glideSeconds * kRate;
    // A constant ratio per sample makes the glide even in semitones, not in Hz: 440 to 880 over
    // 1000 frames multiplies by 2^(1/1000) each time and passes 622 Hz halfway. startHz must be
    // above 0 whenever there is a glide.
    const double glideStep = glideFrames > 0 ? std::pow(t.endHz / t.startHz, 1.0 / glideFrames) : 1.0;
    const bool vibrato = t.vibratoHz > 0 && t.vibratoDepth > 0;
    const double vibratoStep = t.vibratoHz / kRate;
    // The release fades from the level actually reached, so a note shorter than its attack does
    // not jump when it ends.
    const float levelAtRelease = t.level(t.releaseStart);
    const float invRelease = t.release > 0 ? 1.0f / t.release : 0.0f;
    // With no sustain the tone is silent once its decay is over.
    const float silentFrom = t.sustain <= 0 && t.attack + t.decay <= t.releaseStart ? t.attack + t.decay
                                                                                   : t.releaseStart + t.release;
    double hz = glideFrames > 0 ? t.startHz : t.endHz;
    double phase = 0, noiseClock = 0, vibratoPhase = 0, vibratoFactor = 1;
    float noise = rng.value() * 2.0f - 1.0f;
    for (int64_t i = 0; i < frames; ++i) {
        int64_t idx = startFrame + i;
        if (idx >= total) {
            if (!wrap) break;
            // A modulo and not one subtraction, because a long tone can run round a short loop
            // more than once. In a loop of 1000 frames, frame 1005 lands on 5.
            idx %= total;
        }
        const float time = static_cast<float>(static_cast<double>(i) / kRate);
        if (time >= silentFrom) break;
        if (vibrato) {
            // The wobble is slow: a new factor every 8 samples is plenty and spares exp2.
            if ((i & 7) == 0) vibratoFactor = std::exp2(t.vibratoDepth / 12.0 * sineOfCycle(sine, vibratoPhase));
            vibratoPhase += vibratoStep;
            if (vibratoPhase >= 1.0) vibratoPhase -= 1.0;
        }
        // The cap at half a cycle per sample holds the pitch to half the sample rate. It also
        // means one subtraction is enough to wrap the phase below, and that the two windows of
        // polyBlep cannot overlap.
        const double dt = std::min(hz * vibratoFactor / kRate, 0.5);
        double s = 0;
        switch (t.wave) {
            case Wave::Sine: s = sineOfCycle(sine, phase); break;
            // Runs from -1 at phase 0 to 1 at phase 0.5 and back. It has no jumps, so it needs no
            // polyBlep.
            case Wave::Triangle: s = 1.0 - 4.0 * std::fabs(phase - 0.5); break;
            case Wave::Saw: s = 2.0 * phase - 1.0 - polyBlep(phase, dt); break;
            case Wave::Square: {
                // The phase measured from the falling edge, so polyBlep can smooth that edge too.
                // With a duty of 0.25, phase 0.2 becomes 0.95, just before the edge, and phase
                // 0.25 becomes 0.
                double falling = phase + 1.0 - t.duty;
                if (falling >= 1.0) falling -= 1.0;
                s = (phase < t.duty ? 1.0 : -1.0) + polyBlep(phase, dt) - polyBlep(falling, dt);
                break;
            }
            case Wave::Noise:
                // Noise takes a new random value twice per cycle and holds it in between, so the
                // frequency sets how coarse it sounds: with dt at 0.05 a value lasts about 10
                // samples.
                noiseClock += 2.0 * dt;
                if (noiseClock >= 1.0) {
                    noiseClock -= std::floor(noiseClock);
                    noise = rng.value() * 2.0f - 1.0f;
                }
                s = noise;
                break;
        }
        phase += dt;
        if (phase >= 1.0) phase -= 1.0;
        // Once the glide is over the pitch is set to endHz itself, which drops the rounding error
        // gathered by the repeated multiplication.
        if (static_cast<double>(i) < glideFrames) hz *= glideStep;
        else hz = t.endHz;

        // The release is a straight line down to 0: from a level of 0.5 with a release of 0.2 s,
        // the envelope is 0.25 after 0.1 s.
        float env = 0;
        if (time < t.releaseStart) env = t.level(time);
        else if (t.release > 0) env = levelAtRelease * std::max(0.0f, 1.0f - (time - t.releaseStart) * invRelease);
        const float v = static_cast<float>(s) * env * t.volume;
        // Tones are added to what is there, so the buffer must start at zero, and sums may pass 1
        // until limitPeak has run.
        out[static_cast<size_t>(idx * channels)] += v * gainL;
        if (channels == 2) out[static_cast<size_t>(idx * 2 + 1)] += v * gainR;
    }
}

// One factor for the whole clip keeps the balance between its tones: a peak of 1.98 halves every
// sample. Quieter clips are not raised.
void limitPeak(std::vector<float>& samples) {
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    if (peak <= kPeakLimit) return;
    const float k = kPeakLimit / peak;
    for (float& s : samples) s *= k;
}

// Seconds from the parent's start to the end of the last layer. A delay of 0.1 and duration of
// 0.5, with a layer delayed 0.4 and lasting 0.3, give 0.1 + 0.7 = 0.8. It must follow the same
// timing as addSound, or addTone would cut off what runs past the buffer.
float extent(const SoundDesc& d) {
    float end = d.duration;
    for (const SoundDesc& l : d.layers) end = std::max(end, extent(l));
    return d.delay + end;
}

// A layer's delay counts from the start of the sound that holds it, after that sound's own delay.
// Its seed comes from its parent's seed and its position, so reordering layers changes their
// noise.
void addSound(const SoundDesc& d, std::vector<float>& out, double offsetSeconds, uint32_t seed) {
    const double start = offsetSeconds + d.delay;
    Tone t = voiced(d);
    t.startHz = d.frequency;
    t.endHz = d.frequencyEnd;
    t.glideSeconds = d.frequencyEnd != d.frequency ? d.duration : 0.0;
    // An effect's release lies inside its duration and is shortened to fit: duration 0.3 with
    // release 0.5 gives a release of 0.3 that begins at once.
    t.release = std::min(d.release, d.duration);
    t.releaseStart = d.duration - t.release;
    t.seed = seed;
    addTone(t, out, 1, std::lround(start * kRate), 1.0f, 1.0f, false);
    for (size_t i = 0; i < d.layers.size(); ++i)
        addSound(d.layers[i], out, start, mixSeed(seed, static_cast<uint32_t>(i + 1)));
}

// Note 69 is 440 Hz and each 12 notes double it, so 81 is 880 Hz and 57 is 220 Hz.
double midiToHz(int midi) { return 440.0 * std::exp2((midi - 69) / 12.0); }

// ---- reading -----------------------------------------------------------------------

// What an effect and a music track have in common: the oscillator and its envelope.
template <class T>
void readVoicing(Fields& f, T& out) {
    // The wave is the only required field here; the others keep the value already in out when
    // absent.
    f.wave("wave", out.wave);
    f.number("attack", out.attack, 0, kMaxSoundSeconds);
    f.number("decay", out.decay, 0, kMaxSoundSeconds);
    f.number("sustain", out.sustain, 0, 1);
    f.number("release", out.release, 0, kMaxSoundSeconds);
    f.number("volume", out.volume, 0, 1);
    f.number("vibratoHz", out.vibratoHz, 0, 100);
    f.number("vibratoDepth", out.vibratoDepth, 0, 24);
    f.number("duty", out.duty, 0.01f, 0.99f);
    f.seed("seed", out.seed);
}

bool parseSoundAt(const json& j, DataReader& reader, const std::string& path, SoundDesc& out, int depth) {
    Fields f(j, reader, path);
    if (!f.isObject()) return false;
    // Only the outermost sound has a name. In a layer the key is never taken, so finish() reports
    // it as unknown.
    if (depth == 0) f.name("name", out.name);
    readVoicing(f, out);
    f.number("frequency", out.frequency, 0, 24000, true, true);
    // Must come between the two reads: without a frequencyEnd the pitch then stays level.
    out.frequencyEnd = out.frequency;
    f.number("frequencyEnd", out.frequencyEnd, 0, 24000, false, true);
    f.number("duration", out.duration, 0, kMaxSoundSeconds, true, true);
    f.number("delay", out.delay, 0, kMaxSoundSeconds);
    if (const json* layers = f.list("layers", false)) {
        // The sound is depth 0 and may have layers, as may those at depth 1; at depth 2 even an
        // empty list is refused. This also bounds the recursion here, in extent and in addSound.
        if (depth + 1 >= kMaxLayerDepth) {
            f.fail(f.at("layers"), "layers nest too deep; at most " + std::to_string(kMaxLayerDepth - 1) + " levels");
        } else {
            out.layers.resize(layers->size());
            for (size_t i = 0; i < layers->size(); ++i) {
                if (!parseSoundAt((*layers)[i], reader, f.at("layers") + "/" + std::to_string(i), out.layers[i], depth + 1))
                    f.markFailed();
            }
        }
    }
    f.finish();
    return f.ok();
}

// One token of a note pattern and the pointer of the string it came from.
struct Token {
    std::string text;
    std::string path;
    int index;  // within its string, from 1
};

// Splits on white space, one step per token, and appends to track.notes. "C3 - . E3" gives C3 at
// step 0 with length 2, E3 at step 3 with length 1, and 4 pattern steps. A list of strings is
// joined into one pattern, so a hold may extend a note from the string before.
bool parseNotes(const json& notes, const std::string& path, Fields& f, MusicTrack& track) {
    std::vector<Token> tokens;
    auto split = [&tokens](const std::string& s, const std::string& p) {
        std::istringstream in(s);
        std::string tok;
        int index = 0;
        while (in >> tok) tokens.push_back({tok, p, ++index});
    };
    if (notes.is_string()) {
        split(notes.get<std::string>(), path);
    } else if (notes.is_array()) {
        for (size_t i = 0; i < notes.size(); ++i) {
            const std::string p = path + "/" + std::to_string(i);
            if (!notes[i].is_string()) {
                f.fail(p, "must be a string of notes");
                return false;
            }
            split(notes[i].get<std::string>(), p);
        }
    } else {
        f.fail(path, "must be a string of notes or a list of them");
        return false;
    }
    bool ok = true;
    int current = -1;  // the note a hold extends; -1 after a rest
    for (size_t step = 0; step < tokens.size(); ++step) {
        const Token& tok = tokens[step];
        if (tok.text == ".") {
            current = -1;
        } else if (tok.text == "-") {
            // A hold with no note to extend, at the start or after a rest, still takes up its step
            // but adds nothing.
            if (current >= 0) ++track.notes[static_cast<size_t>(current)].length;
        } else {
            const int midi = midiFromNoteName(tok.text);
            if (midi < 0) {
                f.fail(tok.path, "token " + std::to_string(tok.index) + " \"" + tok.text +
                                     "\" is not a note (like C3, F#4, Bb2), a rest (.) or a hold (-)");
                ok = false;
                // Otherwise later holds would lengthen the note before the bad token. The loop
                // goes on, to report other bad tokens too.
                current = -1;
                continue;
            }
            track.notes.push_back({static_cast<int>(step), 1, midi});
            current = static_cast<int>(track.notes.size()) - 1;
        }
    }
    track.patternSteps = static_cast<int>(tokens.size());
    if (tokens.empty()) {
        f.fail(path, "has no steps");
        ok = false;
    }
    return ok;
}

}  // namespace

// C4 is 60, F#4 is 12 * 5 + 6 = 66 and Bb2 is 12 * 3 + 10 = 46. The lowest valid name, Cb0, gives
// 11, so a negative result always means the name is not a note.
int midiFromNoteName(const std::string& name) {
    static constexpr int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() < 2) return -1;
    const char letter = static_cast<char>(name[0] >= 'a' && name[0] <= 'z' ? name[0] - 32 : name[0]);
    if (letter < 'A' || letter > 'G') return -1;
    int semitone = kSemitone[letter - 'A'];
    size_t i = 1;
    // A b in second place is always a flat, while a first letter b is the note B: "bb3" is B flat
    // 3.
    if (name[i] == '#') ++semitone, ++i;
    else if (name[i] == 'b') --semitone, ++i;
    // Exactly one digit must remain. For "C#" the length test fails first, so nothing past the end
    // is looked at.
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '9') return -1;
    const int octave = name[i] - '0';
    return 12 * (octave + 1) + semitone;
}

ClipPtr synthesize(const SoundDesc& desc) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = desc.name;
    clip->channels = 1;
    // At least one frame, so even a very short description gives a clip with a sample in it.
    clip->samples.assign(static_cast<size_t>(std::max(1L, std::lround(extent(desc) * kRate))), 0.0f);
    addSound(desc, clip->samples, 0.0, desc.seed ? desc.seed : hashName(desc.name));
    limitPeak(clip->samples);
    return clip;
}

MusicMaker::MusicMaker(MusicDesc desc) : desc_(std::move(desc)), clip_(std::make_shared<AudioClip>()) {
    clip_->name = desc_.name;
    // One track off centre is enough to make the clip stereo; otherwise a single channel halves
    // the memory.
    stereo_ = std::any_of(desc_.tracks.begin(), desc_.tracks.end(), [](const MusicTrack& t) { return t.pan != 0; });
    clip_->channels = stereo_ ? 2 : 1;
    const auto loopFrames = std::max(1L, std::lround(desc_.loopSeconds() * kRate));
    clip_->samples.assign(static_cast<size_t>(loopFrames * clip_->channels), 0.0f);
}

// Renders one whole track and returns whether more remain. next_ moves on before anything can
// return early, so an empty track cannot stall the caller's loop.
bool MusicMaker::step() {
    if (next_ >= desc_.tracks.size()) return false;
    const size_t ti = next_++;
    const MusicTrack& track = desc_.tracks[ti];
    if (track.patternSteps <= 0) return next_ < desc_.tracks.size();
    // At 120 bpm with 4 steps per beat a step lasts 0.125 s. Two bars of 4 beats then make 32
    // steps, and a 16-step pattern is played twice.
    const double stepSeconds = 60.0 / desc_.bpm / track.stepsPerBeat;
    const int loopSteps = desc_.bars * desc_.beatsPerBar * track.stepsPerBeat;
    const int repeats = std::max(1, loopSteps / track.patternSteps);
    const uint32_t trackSeed = track.seed ? track.seed : mixSeed(hashName(desc_.name), static_cast<uint32_t>(ti + 1));
    // Panning only lowers the far side: 0 leaves both at 1, 0.5 gives left 0.5 and right 1, and -1
    // silences the right.
    const float gainL = stereo_ ? std::min(1.0f, 1.0f - track.pan) : 1.0f;
    const float gainR = stereo_ ? std::min(1.0f, 1.0f + track.pan) : 1.0f;
    uint32_t noteIndex = 0;
    for (int r = 0; r < repeats; ++r) {
        for (const MusicNote& n : track.notes) {
            const double hz = midiToHz(n.midi);
            Tone t = voiced(track);
            t.endHz = hz;
            // The slide is the starting offset in semitones: -12 begins an octave below the note
            // and rises to it.
            t.startHz = hz * std::exp2(track.slide / 12.0);
            t.glideSeconds = track.slide != 0 ? track.slideTime : 0.0;
            // Unlike in an effect, a note's release comes after its length, so it overlaps the
            // next note, and at the end of the loop it wraps to the start.
            t.releaseStart = static_cast<float>(n.length * stepSeconds);
            // The index runs on through the repeats, so a noise note does not sound identical each
            // time the pattern comes round.
            t.seed = mixSeed(trackSeed, ++noteIndex);
            const int step = r * track.patternSteps + n.step;
            // Each start is computed from the step number and not by adding up rounded lengths, so
            // timing does not drift over the loop.
            addTone(t, clip_->samples, clip_->channels, std::lround(step * stepSeconds * kRate), gainL, gainR, true);
        }
    }
    return next_ < desc_.tracks.size();
}

// Renders whatever tracks are left, then limits the complete mix. Call it once, because clip_ is
// moved out to the caller.
ClipPtr MusicMaker::finish() {
    while (step()) {
    }
    limitPeak(clip_->samples);
    return std::move(clip_);
}

ClipPtr synthesize(const MusicDesc& desc) { return MusicMaker(desc).finish(); }

bool parseSound(const json& j, const std::string& where, const std::string& path, SoundDesc& out,
                std::vector<std::string>& errors) {
    DataReader reader(where, errors);
    return parseSoundAt(j, reader, path, out, 0);
}

bool parseMusic(const json& j, const std::string& where, const std::string& path, MusicDesc& out,
                std::vector<std::string>& errors) {
    DataReader reader(where, errors);
    Fields f(j, reader, path);
    if (!f.isObject()) return false;
    f.name("name", out.name);
    f.number("bpm", out.bpm, 20, 400, true);
    f.integer("bars", out.bars, 1, 64, true);
    f.integer("beatsPerBar", out.beatsPerBar, 1, 16);
    int stepsPerBeat = 4;
    f.integer("stepsPerBeat", stepsPerBeat, 1, 16);
    // The loop length is only worked out once the tempo and counts it depends on have been
    // accepted.
    if (f.ok() && out.loopSeconds() > kMaxMusicSeconds)
        f.fail(f.at("bars"), "the loop would last " + num(out.loopSeconds()) + " s; at most " + num(kMaxMusicSeconds));
    if (const json* tracks = f.list("tracks", true)) {
        if (tracks->empty()) f.fail(f.at("tracks"), "has no tracks");
        out.tracks.resize(tracks->size());
        for (size_t i = 0; i < tracks->size(); ++i) {
            MusicTrack& t = out.tracks[i];
            Fields tf((*tracks)[i], reader, f.at("tracks") + "/" + std::to_string(i));
            if (!tf.isObject()) {
                f.markFailed();
                continue;
            }
            readVoicing(tf, t);
            // The music's value is put in first, so a track's own stepsPerBeat overrides it only
            // when present.
            t.stepsPerBeat = stepsPerBeat;
            tf.integer("stepsPerBeat", t.stepsPerBeat, 1, 16);
            tf.number("slide", t.slide, -48, 48);
            tf.number("slideTime", t.slideTime, 0, kMaxSoundSeconds, false, true);
            tf.number("pan", t.pan, -1, 1);
            if (const json* notes = tf.take("notes", true)) {
                // parseNotes succeeding means patternSteps is above 0, which the modulo below
                // needs; f.ok() means bars and beatsPerBar were accepted.
                if (parseNotes(*notes, tf.at("notes"), tf, t) && f.ok()) {
                    const int loopSteps = out.bars * out.beatsPerBar * t.stepsPerBeat;
                    // One bar of 4 beats at 4 steps is 16 steps: a pattern of 8 fits, but 6 leaves
                    // 4 over, which MusicMaker::step would leave without notes.
                    if (loopSteps % t.patternSteps != 0)
                        tf.fail(tf.at("notes"), "has " + std::to_string(t.patternSteps) + " steps, which do not repeat a whole number of times in the loop's " +
                                                    std::to_string(loopSteps));
                }
            }
            tf.finish();
            if (!tf.ok()) f.markFailed();
        }
    }
    f.finish();
    return f.ok();
}

namespace {

// The clips of content folders, made once a process and shared by every world that loads
// them (a replay check or a test makes a fresh world each time): a clip is immutable once
// made, and a description always gives the same samples. The key is the whole description
// (its kind and its JSON, names and seeds included), so descriptions that differ in
// anything never share a clip. Capped, so a process that reads endless different content
// keeps making the rest instead of holding them all.
class SharedClips {
public:
    ClipPtr find(const std::string& key) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = clips_.find(key);
        return it == clips_.end() ? nullptr : it->second;
    }
    // Over the cap the clip is simply not kept, and the caller still holds its own pointer.
    // Nothing is ever evicted.
    void keep(std::string key, const ClipPtr& clip) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (held_ + clip->samples.size() > kMaxSamples) return;
        // Another thread may have stored the same key since find(), so samples are counted only
        // when the insertion took place.
        if (clips_.emplace(std::move(key), clip).second) held_ += clip->samples.size();
    }
    static SharedClips& instance() {
        static SharedClips clips;
        return clips;
    }

private:
    static constexpr size_t kMaxSamples = size_t{64} << 20;  // 256 MB of samples
    std::mutex mutex_;
    std::map<std::string, ClipPtr> clips_;
    size_t held_ = 0;
};

// The lock is not held while a clip is made, so two threads may both make the same one; the first
// stored stays. With shared null nothing is looked up or kept.
template <class Desc>
ClipPtr synthesizeShared(const Desc& d, const char* kind, const json& description, SharedClips* shared) {
    if (!shared) return synthesize(d);
    // dump() writes keys in sorted order without the file's white space, so layout and key order
    // do not matter.
    std::string key = std::string(kind) + '\n' + description.dump();
    if (ClipPtr clip = shared->find(key)) return clip;
    ClipPtr clip = synthesize(d);
    shared->keep(std::move(key), clip);
    return clip;
}

// Errors are appended and loading goes on: a bad item is skipped while the others in the file
// still load.
void loadSoundTextInto(const std::string& text, const std::string& where, SoundLibrary& library,
                       std::vector<std::string>& errors, std::vector<MusicDesc>* laterMusic, SharedClips* shared) {
    json doc;
    std::string what;
    if (!parseJson(text, doc, what)) {
        // Drop the library's "[json.exception.parse_error.101] " prefix.
        const size_t cut = what.find("] ");
        errors.push_back(where + ": " + (cut == std::string::npos ? what : what.substr(cut + 2)));
        return;
    }
    if (!doc.is_object()) {
        errors.push_back(where + ": must be an object with \"sounds\" and/or \"music\" lists");
        return;
    }
    DataReader reader(where, errors);
    auto add = [&](const std::string& name, const std::string& path, ClipPtr clip) {
        if (library.count(name)) {
            reader.error(path + "/name", "\"" + name + "\" is already defined; the first one is kept");
            return false;
        }
        library.emplace(name, std::move(clip));
        return true;
    };
    // nlohmann json iterates keys in sorted order, so "music" is loaded before "sounds". If both
    // use a name in one file, the music keeps it.
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::string key = it.key();
        const std::string path = "/" + DataReader::key(key);
        if (key != "sounds" && key != "music") {
            reader.error(path, "unknown field");
            continue;
        }
        if (!it->is_array()) {
            reader.error(path, "must be a list");
            continue;
        }
        for (size_t i = 0; i < it->size(); ++i) {
            const std::string itemPath = path + "/" + std::to_string(i);
            if (key == "sounds") {
                SoundDesc d;
                if (parseSound((*it)[i], where, itemPath, d, errors))
                    add(d.name, itemPath, synthesizeShared(d, "sound", (*it)[i], shared));
            } else {
                MusicDesc d;
                if (!parseMusic((*it)[i], where, itemPath, d, errors)) continue;
                if (!laterMusic) {
                    add(d.name, itemPath, synthesizeShared(d, "music", (*it)[i], shared));
                    continue;
                }
                auto waiting = std::make_shared<AudioClip>();  // silent until it is made
                waiting->name = d.name;
                // Only queued when its name was free, so a duplicate is never rendered later for
                // an entry that belongs to another description.
                if (add(d.name, itemPath, std::move(waiting))) laterMusic->push_back(std::move(d));
            }
        }
    }
}

}  // namespace

void loadSoundText(const std::string& text, const std::string& where, SoundLibrary& library,
                   std::vector<std::string>& errors, std::vector<MusicDesc>* laterMusic) {
    loadSoundTextInto(text, where, library, errors, laterMusic, nullptr);
}

// All files go into one library, so when two define a name, the file earlier in the list keeps it.
// An unreadable file is passed over.
SoundLibrary loadSoundLibrary(const std::string& dir, std::vector<std::string>& errors,
                              std::vector<MusicDesc>* laterMusic) {
    SoundLibrary library;
    std::vector<std::string> files;
    jsonFilesIn(dir, files, errors);  // a looping or dangling entry is an error, and the rest still load
    for (const std::string& where : files) {
        std::string text;
        if (readTextFile(where, text, errors))
            loadSoundTextInto(text, where, library, errors, laterMusic, &SharedClips::instance());
    }
    return library;
}

}  // namespace engine
