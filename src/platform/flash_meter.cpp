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
    rules_.togetherFrames = std::max(1, rules_.togetherFrames);
    for (Measure* m : {&lum_, &red_}) {
        m->ups.assign(static_cast<std::size_t>(rules_.togetherFrames), 0);
        m->downs.assign(static_cast<std::size_t>(rules_.togetherFrames), 0);
    }
    events_.reserve(256);
}

void FlashMeter::resize(int pixels) {
    pixels_ = pixels;
    for (Measure* m : {&lum_, &red_}) {
        m->tracks.assign(static_cast<std::size_t>(pixels), Track{});
        std::fill(m->ups.begin(), m->ups.end(), 0);
        std::fill(m->downs.begin(), m->downs.end(), 0);
    }
}

int FlashMeter::step(Track& t, float v, float swing, float darkerBelow) {
    if (t.dir == 0) {
        // Not moved yet: `extreme` is where it started.
        if (v - t.extreme >= swing && t.extreme < darkerBelow) {
            t = {v, 1};
            return 1;
        }
        if (t.extreme - v >= swing && v < darkerBelow) {
            t = {v, -1};
            return -1;
        }
        return 0;
    }
    if (t.dir > 0) {
        if (v >= t.extreme) {
            t.extreme = v;
            return 0;
        }
        if (t.extreme - v >= swing && v < darkerBelow) {
            t = {v, -1};
            return -1;
        }
        return 0;
    }
    if (v <= t.extreme) {
        t.extreme = v;
        return 0;
    }
    if (v - t.extreme >= swing && t.extreme < darkerBelow) {
        t = {v, 1};
        return 1;
    }
    return 0;
}

int FlashMeter::screenTransitions(Measure& m, int ups, int downs, int pixels) {
    const auto s = static_cast<std::size_t>(slot_);
    m.ups[s] = ups;
    m.downs[s] = downs;
    int upArea = 0, downArea = 0;
    for (std::size_t i = 0; i < m.ups.size(); ++i) {
        upArea += m.ups[i];
        downArea += m.downs[i];
    }
    const double limit = rules_.area * pixels;
    int count = 0;
    // Both ways at once (one region brightening while another darkens) counts both.
    if (upArea > limit && m.screenDir != 1) {
        m.screenDir = 1;
        ++count;
    }
    if (downArea > limit && m.screenDir != -1) {
        m.screenDir = -1;
        ++count;
    }
    return count;
}

void FlashMeter::addFrame(const uint8_t* pixels, int width, int height, int channels, double dt) {
    if (!pixels || width <= 0 || height <= 0 || (channels != 3 && channels != 4)) return;
    const int n = width * height;
    const bool fresh = n != pixels_;
    if (fresh) resize(n);
    ++frames_;
    if (frames_ > 1) now_ += std::max(0.0, dt);
    slot_ = (slot_ + 1) % rules_.togetherFrames;

    const auto& lin = linearTable();
    const auto lumSwing = static_cast<float>(rules_.luminanceSwing);
    const auto darker = static_cast<float>(rules_.darkerBelow);
    const auto redSwing = static_cast<float>(rules_.redSwing);
    constexpr float kNoDarkness = 1e30f;  // red transitions have no darkness condition
    int counts[2][2] = {{0, 0}, {0, 0}};  // [measure][up, down]
    const uint8_t* p = pixels;
    for (int i = 0; i < n; ++i, p += channels) {
        const float r = lin[p[0]], g = lin[p[1]], b = lin[p[2]];
        const float y = 0.2126f * r + 0.7152f * g + 0.0722f * b;
        const float sum = r + g + b;
        const float redness = sum > 0 && r >= 0.8f * sum ? std::max(0.0f, r - g - b) * 320.0f : 0.0f;
        auto& lt = lum_.tracks[static_cast<std::size_t>(i)];
        auto& rt = red_.tracks[static_cast<std::size_t>(i)];
        if (fresh) {
            lt.extreme = y;
            rt.extreme = redness;
            continue;
        }
        if (const int d = step(lt, y, lumSwing, darker)) ++counts[0][d > 0 ? 0 : 1];
        if (const int d = step(rt, redness, redSwing, kNoDarkness)) ++counts[1][d > 0 ? 0 : 1];
    }
    const int added[2] = {screenTransitions(lum_, counts[0][0], counts[0][1], n),
                          screenTransitions(red_, counts[1][0], counts[1][1], n)};

    // The window: drop what is a full window old, add this frame's transitions.
    while (head_ < events_.size() && now_ - events_[head_].time >= rules_.window - kTimeSlack) {
        --inWindow_[events_[head_].kind];
        ++head_;
    }
    if (head_ > 128 && head_ * 2 > events_.size()) {
        events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
    for (int kind = 0; kind < 2; ++kind)
        for (int k = 0; k < added[kind]; ++k) {
            events_.push_back({now_, kind});
            ++inWindow_[kind];
        }
    worst_ = std::max(worst_, inWindow_[0]);
    worstRed_ = std::max(worstRed_, inWindow_[1]);

    const int limit = 2 * rules_.maxFlashes;
    const bool over = inWindow_[0] > limit || inWindow_[1] > limit;
    if (over) {
        if (!over_) violations_.push_back({frames_ - 1, frames_ - 1, 0, 0});
        Violation& v = violations_.back();
        v.lastFrame = frames_ - 1;
        v.flashes = std::max(v.flashes, inWindow_[0] / 2.0);
        v.redFlashes = std::max(v.redFlashes, inWindow_[1] / 2.0);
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
