#include "platform/frontend_session.h"

#include <algorithm>

#include "platform/audio_source.h"
#include "platform/log.h"

namespace engine {

void commitRecord(World& world) {
    if (!world.store().flush()) logLine("record: " + world.store().lastError());
}

// ---- the player's hands -------------------------------------------------------------------

bool HeldInput::keyHeld(std::string_view key) const { return std::find(keys_.begin(), keys_.end(), key) != keys_.end(); }

void HeldInput::setKey(Input& input, const std::string& key, bool down) {
    input.setKey(key, down);
    if (down) keys_.push_back(key);
    else std::erase(keys_, key);
}

void HeldInput::releaseAll(Input& input) {
    input.cancelAllFingers();
    fingersLifted();
    for (const std::string& k : keys_) input.setKey(k, false);
    keys_.clear();
}

// ---- the session --------------------------------------------------------------------------

FrontendSession::FrontendSession(World& world, const FrontendOptions& options, FrontendSurface& surface,
                                 AudioSink& audio, HeldInput& hands)
    : world_(world), options_(options), surface_(surface), audio_(audio), hands_(hands) {}

FrontendSession::~FrontendSession() {
    world_.setInputHook(nullptr);
    surface_.detach();
    audio_.close();
    if (sound_ && sound_->mixer() == &mixer_) sound_->attachMixer(nullptr);
}

bool FrontendSession::start(const ArtLibrary& art, const Platform& platform, std::vector<std::string>& errors) {
    std::vector<std::string> notes;
    if (!surface_.start(art, options_.bakedArt, notes)) {
        errors.insert(errors.end(), notes.begin(), notes.end());
        return false;
    }
    for (const auto& n : notes) logLine(n);

    // The mixer plays from the start, whenever the output it feeds comes.
    sound_ = world_.system<AudioSystem>();
    if (sound_) sound_->attachMixer(&mixer_);
    if (!platform.audioLater) openAudio();

    world_.app().focused = true;
    clockUnit_ = platform.clockUnit;
    world_.screen().refreshRate = platform.refreshRate;
    if (platform.fit) platform.fit();

    // The scene is in place after a frame of no time; frame 0 of the run (and of the
    // script) is its first real frame.
    if (options_.playingBack()) {
        // A replay plays its recorded steps as they are.
        player_ = &options_.playback(world_);
    } else {
        // A real clock: a stalled window or page advances a run by one step, not a burst.
        world_.setLiveClock(options_.fixedStep <= 0);
        if (!options_.scene.empty()) world_.loadScene(options_.scene);
        world_.frame(0);
    }
    surface_.attach(world_);
    if (!options_.playingBack() && (!options_.script.events().empty() || options_.driver))
        world_.setInputHook([this](World& w) {
            options_.script.apply(frames_, w.input());
            if (options_.driver) options_.driver(w, frames_);
        });
    return true;
}

void FrontendSession::openAudio() {
    if (audioTried_) return;
    audioTried_ = true;
    std::string why;
    if (audio_.open(mixer_, &why)) return;
    logLine("sound: " + why + "; the game runs silent");
    if (sound_ && sound_->mixer() == &mixer_) sound_->attachMixer(nullptr);
    mixer_.stopAll();
}

bool FrontendSession::resize(int width, int height) {
    if (width == width_ && height == height_) return false;
    width_ = width;
    height_ = height;
    // A replay keeps the screen it was recorded on: its touches are in those pixels.
    if (!player_) world_.screen().setSize(width, height);
    surface_.setTargetSize(width, height);
    return true;
}

double FrontendSession::step(double now, int refreshRate) {
    if (resetClock_) {
        last_ = now - clockUnit_ / std::max(1, refreshRate);
        resetClock_ = false;
    }
    const double dt = options_.fixedStep > 0 ? options_.fixedStep : std::max(0.0, (now - last_) / clockUnit_);
    last_ = now;
    return dt;
}

void FrontendSession::frame(double dt) {
    if (player_) {
        // Nothing new to show (held, over, or between recorded frames): draw it again.
        if (pace_.advance(dt, *player_) == 0) surface_.redraw();
    } else {
        world_.frame(dt);
    }
    ++frames_;
}

bool FrontendSession::done() const {
    return world_.app().quitRequested || (options_.frames >= 0 && frames_ >= options_.frames);
}

bool FrontendSession::pause() {
    if (paused_) return false;
    hands_.releaseAll(world_.input());
    // The app reads unfocused; one frame of no time lets the game see the lift (and pause
    // itself, as it does when the player lets go), and it is shown.
    world_.app().focused = false;
    world_.frame(0);
    surface_.present();
    commitRecord(world_);
    mixer_.pause(true);
    paused_ = true;
    return true;
}

void FrontendSession::resume() {
    if (!paused_) return;
    paused_ = false;
    world_.app().focused = true;
    mixer_.pause(false);
    resetClock_ = true;
}

}  // namespace engine
