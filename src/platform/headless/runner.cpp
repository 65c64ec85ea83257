/*
 * The constructors hook this runner into a world, so run() only calls frame() in a loop. The hook
 * applies the script's events for the current count, then runs the callback, then advances the
 * count.
 */
#include "platform/headless/runner.h"

namespace engine {

HeadlessRunner::HeadlessRunner(WorldConfig config)
    : owned_(std::make_unique<World>(std::move(config))), world_(owned_.get()) {
    attach();
}

HeadlessRunner::HeadlessRunner(World& world) : world_(&world) { attach(); }

HeadlessRunner::~HeadlessRunner() {
    // The hook captures this runner, so a borrowed world must drop it before the runner goes. An
    // owned world is destroyed along with the runner.
    if (!owned_) world_->setInputHook(nullptr);
}

void HeadlessRunner::attach() {
    world_->setInputHook([this](World& w) { feed(w); });
}

void HeadlessRunner::feed(World& w) {
    script_.apply(frame_, w.input());
    if (callback_) callback_(w, frame_);
    ++frame_;
}

void HeadlessRunner::setScript(TouchScript script) {
    script_ = std::move(script);
    frame_ = 0;
}

bool HeadlessRunner::loadScript(const std::string& text, std::string* error) {
    TouchScript s;
    if (!s.parse(text, error)) return false;
    setScript(std::move(s));
    return true;
}

bool HeadlessRunner::loadScriptFile(const std::string& path, std::string* error) {
    TouchScript s;
    if (!s.load(path, error)) return false;
    setScript(std::move(s));
    return true;
}

long long HeadlessRunner::run(long long frames, double dt) { return runUntil({}, frames, dt); }

long long HeadlessRunner::runUntil(const std::function<bool()>& done, long long frames, double dt) {
    // Cleared on entry, so a stop() made between runs does not shorten the next one.
    stopRequested_ = false;
    long long ran = 0;
    while (ran < frames && !stopRequested_ && !(done && done())) {
        world_->frame(dt);
        ++ran;
    }
    return ran;
}

}  // namespace engine
