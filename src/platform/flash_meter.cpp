#include "platform/flash_meter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>

namespace engine {

namespace {

// sRGB byte -> linear channel, as the contrast rules define it.
const std::array<float, 256>& linearTable() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            t[static_cast<std::size_t>(i)] =
                static_cast<float>(c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return t;
    }();
    return table;
}

// Windows are compared in frame time; sums of 1/60 s drift by far less than this.
constexpr double kTimeSlack = 1e-9;

}  // namespace

double relativeLuminance(uint8_t r, uint8_t g, uint8_t b) {
    const auto& lin = linearTable();
    return 0.2126 * lin[r] + 0.7152 * lin[g] + 0.0722 * lin[b];
}

FlashMeter::FlashMeter(const Rules& rules) : rules_(rules) {
    for (Measure* m : {&lum_, &red_}) m->histogram.assign(kHistory + 1, 0);
    frameTimes_.reserve(512);
}

void FlashMeter::resize(int pixels) {
    pixels_ = pixels;
    const auto n = static_cast<std::size_t>(pixels);
    for (Measure* m : {&lum_, &red_}) {
        m->extreme.assign(n, 0);
        m->last.assign(n, 0);
        m->before.assign(n, 0);
        m->dir.assign(n, 0);
        m->head.assign(n, 0);
        m->count.assign(n, 0);
        m->ring.assign(n * kHistory, 0);
    }
    frame_ = 0;
    frameTimes_.clear();
    head_ = 0;
}

int FlashMeter::step(float& extreme, int8_t& dir, float v, float swing, float darkerBelow) {
    // Moving on in the same way only moves the extreme; a swing back far enough (with its
    // darker end dark enough) turns it. Not yet moved, either way can start.
    if (dir > 0 && v >= extreme) {
        extreme = v;
        return 0;
    }
    if (dir < 0 && v <= extreme) {
        extreme = v;
        return 0;
    }
    if (dir >= 0 && extreme - v >= swing && v < darkerBelow) {
        extreme = v;
        dir = -1;
        return -1;
    }
    if (dir <= 0 && v - extreme >= swing && extreme < darkerBelow) {
        extreme = v;
        dir = 1;
        return 1;
    }
    return 0;
}

bool FlashMeter::movedIn(const Measure& m, std::size_t i, float v, float swing) const {
    // Moved: the pixel jumped this frame, what it shows now was beside it a frame ago, and
    // what it showed then is beside it now. A fade (small steps) never is; nor is a spot
    // that lights up or goes out on its own.
    const float near = swing * 0.5f, was = m.before[i];
    if (std::fabs(v - was) < near) return false;
    const int x = static_cast<int>(i % static_cast<std::size_t>(width_));
    const int y = static_cast<int>(i / static_cast<std::size_t>(width_));
    bool came = false, went = false;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= width_ || ny >= height_) continue;
            const auto j = static_cast<std::size_t>(ny * width_ + nx);
            came = came || std::fabs(m.before[j] - v) < near;
            went = went || std::fabs(m.last[j] - was) < near;
        }
    return came && went;
}

int FlashMeter::remember(Measure& m, std::size_t i, bool transition, uint32_t oldest, uint32_t frame) {
    uint32_t* ring = &m.ring[i * kHistory];
    int head = m.head[i], count = m.count[i];
    while (count > 0 && ring[head] < oldest) {
        head = (head + 1) % kHistory;
        --count;
    }
    if (transition) {
        // A full ring forgets its oldest: the count stays at the most it can show.
        if (count == kHistory) head = (head + 1) % kHistory;
        else ++count;
        ring[(head + count - 1) % kHistory] = frame;
    }
    m.head[i] = static_cast<uint8_t>(head);
    m.count[i] = static_cast<uint8_t>(count);
    return count;
}

int FlashMeter::screenCount(const Measure& m, int pixels) const {
    // From the most transitions down: the first count whose pixels (with at least that
    // many) exceed the area.
    const double limit = rules_.area * pixels;
    int atLeast = 0;
    for (int c = kHistory; c > 0; --c) {
        atLeast += m.histogram[static_cast<std::size_t>(c)];
        if (atLeast > limit) return c;
    }
    return 0;
}

int FlashMeter::fieldCount(const Measure& m) {
    // Over the whole picture is an upper bound; from there down, the first count that
    // some field holds enough of.
    const double limit = rules_.area * pixels_;
    const auto w = static_cast<std::size_t>(width_), h = static_cast<std::size_t>(height_);
    const auto f = static_cast<std::size_t>(field_);
    for (int c = screenCount(m, pixels_); c > 0; --c) {
        for (std::size_t y = 0; y < h; ++y) {
            int row = 0;
            for (std::size_t x = 0; x < w; ++x) {
                row += m.count[y * w + x] >= c ? 1 : 0;
                sums_[(y + 1) * (w + 1) + x + 1] = sums_[y * (w + 1) + x + 1] + row;
            }
        }
        for (std::size_t y = f; y <= h; ++y)
            for (std::size_t x = f; x <= w; ++x) {
                const int inside = sums_[y * (w + 1) + x] - sums_[(y - f) * (w + 1) + x] -
                                   sums_[y * (w + 1) + x - f] + sums_[(y - f) * (w + 1) + x - f];
                if (inside > limit) return c;
            }
    }
    return 0;
}

void FlashMeter::addFrame(const uint8_t* pixels, int width, int height, int channels, double dt) {
    if (!pixels || width <= 0 || height <= 0 || (channels != 3 && channels != 4)) return;
    const int n = width * height;
    const bool fresh = n != pixels_ || width != width_;
    if (fresh) {
        resize(n);
        width_ = width;
        height_ = height;
        const int side = static_cast<int>(std::lround(std::sqrt(4 * rules_.area * n)));
        field_ = std::clamp(side, 1, std::min(width, height));
        sums_.assign(static_cast<std::size_t>(width + 1) * static_cast<std::size_t>(height + 1), 0);
    }
    if (frames_ > 0) time_ += std::max(0.0, dt);
    ++frames_;

    // The window: the frames less than `window` seconds before this one, this one included.
    if (!fresh) ++frame_;
    frameTimes_.push_back(time_);
    while (time_ - frameTimes_[head_] >= rules_.window - kTimeSlack) ++head_;
    const auto oldest = static_cast<uint32_t>(frame_ - (frameTimes_.size() - 1 - head_));
    if (head_ > 256 && head_ * 2 > frameTimes_.size()) {
        frameTimes_.erase(frameTimes_.begin(), frameTimes_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }

    const auto& lin = linearTable();
    const auto lumSwing = static_cast<float>(rules_.luminanceSwing);
    const auto darker = static_cast<float>(rules_.darkerBelow);
    const auto redSwing = static_cast<float>(rules_.redSwing);
    constexpr float kNoDarkness = 1e30f;  // red transitions have no darkness condition
    std::fill(lum_.histogram.begin(), lum_.histogram.end(), 0);
    std::fill(red_.histogram.begin(), red_.histogram.end(), 0);
    lum_.before.swap(lum_.last);
    red_.before.swap(red_.last);
    const uint8_t* p = pixels;
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i, p += channels) {
        const float r = lin[p[0]], g = lin[p[1]], b = lin[p[2]];
        lum_.last[i] = 0.2126f * r + 0.7152f * g + 0.0722f * b;
        const float sum = r + g + b;
        red_.last[i] = sum > 0 && r >= 0.8f * sum ? std::max(0.0f, r - g - b) * 320.0f : 0.0f;
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
        const float y = lum_.last[i], redness = red_.last[i];
        if (fresh) {
            lum_.extreme[i] = y;
            red_.extreme[i] = redness;
            continue;
        }
        const bool lumTurn = step(lum_.extreme[i], lum_.dir[i], y, lumSwing, darker) != 0 &&
                             !movedIn(lum_, i, y, lumSwing);
        const bool redTurn = step(red_.extreme[i], red_.dir[i], redness, redSwing, kNoDarkness) != 0 &&
                             !movedIn(red_, i, redness, redSwing);
        // Most pixels hold still: skip their rings unless they hold something.
        if (lumTurn || lum_.count[i]) ++lum_.histogram[static_cast<std::size_t>(remember(lum_, i, lumTurn, oldest, frame_))];
        if (redTurn || red_.count[i]) ++red_.histogram[static_cast<std::size_t>(remember(red_, i, redTurn, oldest, frame_))];
    }
    now_[0] = fieldCount(lum_);
    now_[1] = fieldCount(red_);
    worst_[0] = std::max(worst_[0], now_[0]);
    worst_[1] = std::max(worst_[1], now_[1]);

    const int limit = 2 * rules_.maxFlashes;
    const bool over = now_[0] > limit || now_[1] > limit;
    if (over) {
        if (!over_) violations_.push_back({frames_ - 1, frames_ - 1, 0, 0});
        Violation& v = violations_.back();
        v.lastFrame = frames_ - 1;
        v.flashes = std::max(v.flashes, now_[0] / 2.0);
        v.redFlashes = std::max(v.redFlashes, now_[1] / 2.0);
    }
    over_ = over;
}

std::string FlashMeter::reportJson() const {
    nlohmann::ordered_json j;
    j["frames"] = frames_;
    j["violations"] = violations();
    j["worstFlashesPerSecond"] = worstFlashesPerSecond();
    j["worstRedFlashesPerSecond"] = worstRedFlashesPerSecond();
    nlohmann::ordered_json windows = nlohmann::ordered_json::array();
    for (const Violation& v : violations_) {
        nlohmann::ordered_json w;
        w["firstFrame"] = v.firstFrame;
        w["lastFrame"] = v.lastFrame;
        w["flashesPerSecond"] = v.flashes;
        w["redFlashesPerSecond"] = v.redFlashes;
        windows.push_back(std::move(w));
    }
    j["windows"] = std::move(windows);
    return j.dump(2) + "\n";
}

}  // namespace engine
