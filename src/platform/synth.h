#pragma once
// Sound effects and music loops built from small JSON descriptions at start-up, so the
// repository holds no recorded audio. The format is described in content/audio/README.md.
// Synthesis is deterministic: noise comes from the engine's seeded generator, and a
// description always gives the same samples.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/audio.h"

namespace engine {

enum class Wave : uint8_t { Square, Sine, Triangle, Saw, Noise };

// One effect: an oscillator gliding (exponentially) from frequency to frequencyEnd over
// the duration, shaped by an attack/decay/sustain/release envelope that ends at the
// duration, plus layers that start `delay` seconds after their parent.
struct SoundDesc {
    std::string name;
    Wave wave = Wave::Square;
    float frequency = 440.0f;     // Hz; for noise, how often a new value is drawn (twice a cycle)
    float frequencyEnd = 440.0f;  // Hz
    float duration = 0.1f;        // s, release included
    float attack = 0.005f, decay = 0.0f, sustain = 1.0f, release = 0.01f;
    float volume = 0.5f;
    float vibratoHz = 0.0f, vibratoDepth = 0.0f;  // depth in semitones
    float duty = 0.5f;                            // square only: share of the cycle that is high
    float delay = 0.0f;                           // s after the parent starts
    uint32_t seed = 0;                            // noise; 0 means derived from the name
    std::vector<SoundDesc> layers;
};

// A note of a track: `length` steps long, starting at `step` within the track's pattern.
struct MusicNote {
    int step = 0;
    int length = 1;
    int midi = 69;  // A4 = 69
};

// A track plays its pattern again and again until the loop is full.
struct MusicTrack {
    Wave wave = Wave::Square;
    std::vector<MusicNote> notes;
    int patternSteps = 0;
    int stepsPerBeat = 4;
    float volume = 0.3f;
    float attack = 0.005f, decay = 0.1f, sustain = 0.6f, release = 0.05f;  // release after the note
    float duty = 0.5f;
    float vibratoHz = 0.0f, vibratoDepth = 0.0f;
    float slide = 0.0f;        // semitones above the note at its start, gliding down to it
    float slideTime = 0.05f;   // s
    float pan = 0.0f;          // -1 left … 1 right; any pan makes the loop stereo
    uint32_t seed = 0;
};

// Release tails past the end of the loop wrap round to its start, so it loops seamlessly.
struct MusicDesc {
    std::string name;
    float bpm = 120.0f;
    int bars = 8;
    int beatsPerBar = 4;
    std::vector<MusicTrack> tracks;
    float loopSeconds() const { return static_cast<float>(bars * beatsPerBar) * 60.0f / bpm; }
};

using SoundLibrary = std::map<std::string, ClipPtr>;

// Expect descriptions within the ranges the readers below enforce.
ClipPtr synthesize(const SoundDesc& desc);
ClipPtr synthesize(const MusicDesc& desc);

// A music loop made a track at a time, so that the work can be spread over frames; the
// same samples as synthesize().
class MusicMaker {
public:
    explicit MusicMaker(MusicDesc desc);
    // Adds the next track; false once every track is in.
    bool step();
    // Adds what is left and limits the peak: the loop. Call once.
    ClipPtr finish();
    const std::string& name() const { return desc_.name; }

private:
    MusicDesc desc_;
    std::shared_ptr<AudioClip> clip_;
    bool stereo_ = false;
    size_t next_ = 0;
};

// Readers of one description. `where` names the source (a file) and `path` the JSON
// pointer of `j` in it; every problem becomes one line "where: /path/field: what is wrong".
// They return false (and leave a partly filled `out`) when anything was wrong.
bool parseSound(const nlohmann::json& j, const std::string& where, const std::string& path, SoundDesc& out,
                std::vector<std::string>& errors);
bool parseMusic(const nlohmann::json& j, const std::string& where, const std::string& path, MusicDesc& out,
                std::vector<std::string>& errors);

// A note name such as "C3", "F#4" or "Bb2" to its MIDI number; -1 when it is not one.
int midiFromNoteName(const std::string& name);

// Reads one file's text ({"sounds": [...], "music": [...]}, comments allowed) into
// `library`. A bad description is reported and skipped; the others still load.
// Music loops take most of the time: with `laterMusic`, each loop's description is added
// there and the library holds an empty clip of its name until the loop is made.
void loadSoundText(const std::string& text, const std::string& where, SoundLibrary& library,
                   std::vector<std::string>& errors, std::vector<MusicDesc>* laterMusic = nullptr);

// Every *.json in `dir`, in name order; name -> clip. Clips are made once a process: a
// later load of the same description (by any world) shares the clip already made.
SoundLibrary loadSoundLibrary(const std::string& dir, std::vector<std::string>& errors,
                              std::vector<MusicDesc>* laterMusic = nullptr);

}  // namespace engine
