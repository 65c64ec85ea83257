#pragma once
// What a front end feeds its session with, as a test's fakes: a surface that draws nothing
// (or cannot start), a sound output that opens (or not), hands that count their lifts.
#include <string>
#include <vector>

#include "platform/frontend_session.h"

namespace engine::testing {

struct FakeSurface final : FrontendSurface {
    std::vector<std::string> reasons;  // given at start
    bool draws = true;
    int starts = 0, presents = 0, redraws = 0;
    World* attached = nullptr;
    int width = 0, height = 0;

    bool start(const ArtLibrary&, const std::vector<std::string>&, std::vector<std::string>& messages) override {
        ++starts;
        messages.insert(messages.end(), reasons.begin(), reasons.end());
        return draws;
    }
    void attach(World& world) override { attached = &world; }
    void detach() override { attached = nullptr; }
    void setTargetSize(int w, int h) override {
        width = w;
        height = h;
    }
    void redraw() override { ++redraws; }
    void present() override { ++presents; }
};

struct FakeAudio final : AudioSink {
    bool works = true;
    int opens = 0, closes = 0;
    bool open(Mixer&, std::string* why) override {
        ++opens;
        if (!works && why) *why = "no audio device (none here)";
        return works;
    }
    void close() override { ++closes; }
};

struct FakeHands final : HeldInput {
    int lifts = 0;
    void fingersLifted() override { ++lifts; }
};

}  // namespace engine::testing
