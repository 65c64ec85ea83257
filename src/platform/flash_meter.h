#pragma once
// Measures how much a stream of frames flashes, by the "three flashes" rule for
// photosensitive players. Fed one small RGB(A) picture per shown frame (the front end
// reads a reduced copy of what it drew); pure arithmetic, no devices.
//
//   FlashMeter meter;
//   each frame: meter.addFrame(pixels.data(), w, h, 4, 1.0 / 60);
//   at the end: write meter.reportJson()
//
// How the rule is applied (docs/ARCHITECTURE.md, "Flash safety"):
// - Every pixel's relative luminance (sRGB, 0..1) is followed on its own. A transition
//   is a swing of at least 0.1 from the pixel's last extreme, against the direction it
//   last moved, where the darker of the two ends is below 0.8.
// - A red transition is the same on the pixel's red value, (R - G - B) x 320 of the linear
//   channels when red makes up at least 80 % of R + G + B (else 0), swinging more than 20.
// - A flash is a pair of transitions of the same pixel. Each pixel keeps the transitions
//   of the last `window` seconds of frame time. The picture flashes N times in that
//   window when, inside one field of view, more than `area` of the picture's pixels have
//   each made at least 2N transitions (in step or not: the safe side). The field is a
//   square of 4 x `area` of the picture, since `area` stands for a quarter of a 10 degree
//   field. A moving edge changes each pixel once and so is no flash; the same spot going
//   back and forth is.
// - Motion is not flashing: a pixel's transition is not counted when it jumped this frame,
//   the value it turns to was (within half a swing) in a neighbouring pixel on the frame
//   before, and the value it had is in a neighbouring pixel now: something moved over it
//   by at most a pixel of the reduced picture. Faster motion still counts. The price: a
//   fine pattern whose light and dark parts swap places (a chequerboard of squares a
//   reduced pixel or two wide) looks like motion and is undercounted, and patterns finer
//   than a reduced pixel are averaged away before the meter sees them.
// - More than `maxFlashes` flashes in a window, general or red, is over the limit. A
//   stretch of consecutive frames whose windows are over the limit is one violation,
//   reported as one entry.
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
        double area = 0.05;   // of the picture, exceeded
        double window = 1.0;  // seconds
        int maxFlashes = 3;
    };
    // One stretch of frames whose one-second windows are over the limit.
    struct Violation {
        long long firstFrame = 0;  // the frame that ended the first window over the limit
        long long lastFrame = 0;   // and the last one
        double flashes = 0;        // the worst window's counts
        double redFlashes = 0;
    };
    // A pixel remembers this many transitions a window; counts stop there (30 flashes a
    // second, every frame at 60 Hz, is the most a 60 Hz screen can show).
    static constexpr int kHistory = 64;

    FlashMeter() : FlashMeter(Rules{}) {}
    explicit FlashMeter(const Rules& rules);

    // `pixels`: `height` rows of `width` pixels of `channels` (3 or 4) bytes, the first
    // three red, green, blue. `dt`: how long the previous frame was shown (seconds). A
    // change of size starts the pixels' history afresh (the violations found so far stay).
    void addFrame(const uint8_t* pixels, int width, int height, int channels, double dt);

    long long frames() const { return frames_; }
    int violations() const { return static_cast<int>(violations_.size()); }
    const std::vector<Violation>& violationWindows() const { return violations_; }
    double worstFlashesPerSecond() const { return worst_[0] / 2.0; }
    double worstRedFlashesPerSecond() const { return worst_[1] / 2.0; }
    // Flashes in the window ending at the last frame.
    double flashesNow() const { return now_[0] / 2.0; }
    double redFlashesNow() const { return now_[1] / 2.0; }

    // {"frames","violations","worstFlashesPerSecond","worstRedFlashesPerSecond","windows":[...]}
    std::string reportJson() const;

private:
    // One measure (luminance or red) across the picture, per pixel: the extreme since the
    // last transition, the way it last moved, and a ring of its recent transitions' frames.
    struct Measure {
        std::vector<float> extreme;
        std::vector<float> last, before;  // this frame's values and the previous frame's
        std::vector<int8_t> dir;  // +1 rising, -1 falling, 0 not yet moved
        std::vector<uint8_t> head, count;
        std::vector<uint32_t> ring;  // kHistory frames per pixel
        std::vector<int> histogram;  // pixels by transitions in the window
    };
    // The most transitions that more than `area` of the picture reaches inside one field.
    int fieldCount(const Measure& m);
    void resize(int pixels);
    // Updates a pixel's extreme; +1 / -1 for a transition this frame, else 0.
    static int step(float& extreme, int8_t& dir, float v, float swing, float darkerBelow);
    // True when the value pixel `i` turned to was beside it on the frame before.
    bool movedIn(const Measure& m, std::size_t i, float v, float swing) const;
    // Drops the pixel's transitions older than the window, adds this frame's, and returns
    // how many it has in the window now.
    int remember(Measure& m, std::size_t i, bool transition, uint32_t oldest, uint32_t frame);
    // The transitions that more than `area` of the pixels reach, from the histogram.
    int screenCount(const Measure& m, int pixels) const;

    Rules rules_;
    Measure lum_, red_;
    int pixels_ = -1, width_ = 0, height_ = 0, field_ = 1;
    std::vector<int> sums_;  // summed-area table of the pixels at a count, (w+1) x (h+1)
    long long frames_ = 0;
    uint32_t frame_ = 0;  // frames since the pixels' history began
    double time_ = 0;
    // Times of the frames still inside the window, oldest at `head_`.
    std::vector<double> frameTimes_;
    std::size_t head_ = 0;
    int now_[2] = {0, 0}, worst_[2] = {0, 0};
    bool over_ = false;
    std::vector<Violation> violations_;
};

// WCAG 2.x relative luminance of an 8-bit sRGB colour, 0..1.
double relativeLuminance(uint8_t r, uint8_t g, uint8_t b);

}  // namespace engine
