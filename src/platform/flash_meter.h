#pragma once
// Measures how much a stream of frames flashes, by the "three flashes" rule for
// photosensitive players. Fed one small RGB(A) picture per shown frame (the front end
// reads a reduced copy of what it drew); pure arithmetic, no devices.
//
//   FlashMeter meter;
//   each frame: meter.addFrame(pixels.data(), w, h, 4, 1.0 / 60);
//   at the end: write meter.reportJson()
//
// How the rule is applied:
// - Every pixel's relative luminance (sRGB, 0..1) is followed on its own. A transition
//   is a swing of at least 0.1 from the pixel's last extreme, against the direction it
//   last moved, where the darker of the two ends is below 0.8.
// - A red transition is the same on the pixel's red value, (R - G - B) x 320 of the linear
//   channels when red makes up at least 80 % of R + G + B (else 0), swinging more than 20.
// - Pixels flash together when their transitions in one direction fall within
//   `togetherFrames` consecutive frames. When more than `area` of the picture does so the
//   screen makes one transition that way; the next one counts only in the other direction.
// - A flash is a pair of transitions: more than `maxFlashes` flashes (more than twice as
//   many transitions) in any window of `window` seconds of frame time is a violation.
//   Overlapping windows over the limit make one violation, reported as one entry.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class FlashMeter {
public:
    struct Rules {
        double luminanceSwing = 0.1;
        double darkerBelow = 0.8;
        double redSwing = 20;
        double area = 0.05;        // of the picture, exceeded
        int togetherFrames = 3;
        double window = 1.0;       // seconds
        int maxFlashes = 3;
    };
    // One stretch of overlapping one-second windows over the limit.
    struct Violation {
        long long firstFrame = 0;  // the frame that ended the first window over the limit
        long long lastFrame = 0;   // and the last one
        double flashes = 0;        // the worst window's counts
        double redFlashes = 0;
    };

    FlashMeter() : FlashMeter(Rules{}) {}
    explicit FlashMeter(const Rules& rules);

    // `pixels`: `height` rows of `width` pixels of `channels` (3 or 4) bytes, the first
    // three red, green, blue. `dt`: how long the previous frame was shown (seconds). A
    // change of size starts the pixels' history afresh (the screen's counts go on).
    void addFrame(const uint8_t* pixels, int width, int height, int channels, double dt);

    long long frames() const { return frames_; }
    int violations() const { return static_cast<int>(violations_.size()); }
    const std::vector<Violation>& violationWindows() const { return violations_; }
    double worstFlashesPerSecond() const { return worst_ / 2.0; }
    double worstRedFlashesPerSecond() const { return worstRed_ / 2.0; }
    // Flashes in the window ending at the last frame.
    double flashesNow() const { return static_cast<double>(inWindow_[0]) / 2.0; }
    double redFlashesNow() const { return static_cast<double>(inWindow_[1]) / 2.0; }

    // {"frames","violations","worstFlashesPerSecond","worstRedFlashesPerSecond","windows":[...]}
    std::string reportJson() const;

private:
    // Per pixel, per measure: the extreme since the last transition and the way it moves.
    struct Track {
        float extreme = 0;
        int8_t dir = 0;  // +1 rising, -1 falling, 0 not yet moved
    };
    // One measure (luminance or red) across the picture.
    struct Measure {
        std::vector<Track> tracks;
        std::vector<int> ups, downs;  // pixels' transitions in each of the last frames
        int screenDir = 0;
    };
    void resize(int pixels);
    // Updates a pixel's track; +1 / -1 for a transition this frame, else 0.
    static int step(Track& t, float v, float swing, float darkerBelow);
    // Adds this frame's pixel counts; returns the screen's transitions now (0 to 2).
    int screenTransitions(Measure& m, int ups, int downs, int pixels);

    Rules rules_;
    Measure lum_, red_;
    int pixels_ = -1;
    int slot_ = 0;  // ring position of the current frame in ups/downs
    long long frames_ = 0;
    double now_ = 0;
    struct Event {
        double time;
        int kind;  // 0 luminance, 1 red
    };
    std::vector<Event> events_;  // screen transitions inside the window, oldest first
    std::size_t head_ = 0;
    int inWindow_[2] = {0, 0};
    int worst_ = 0, worstRed_ = 0;
    bool over_ = false;
    std::vector<Violation> violations_;
};

// WCAG 2.x relative luminance of an 8-bit sRGB colour, 0..1.
double relativeLuminance(uint8_t r, uint8_t g, uint8_t b);

}  // namespace engine
