#pragma once
// What every front end (the desktop's window, the browser's page) does with a world, in
// one place: start the renderer, attach the mixer, start the scene or the replay shown,
// keep the frame clock, let go of the player's hands and stop time when they leave, and
// pace a replay. A front end feeds it with its surface, its sound output, its events and
// its clock; it holds no device of its own, so a test drives it with fakes.
//
//   FrontendSession session(world, options, surface, audio, hands);
//   if (!session.start(art, {refreshRate, false, 1, fit}, errors)) ... // no renderer
//   each frame: session.frame(session.step(now, refreshRate)); surface.present();
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/art.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/replay_recorder.h"
#include "platform/scene.h"

namespace engine {

class AudioSystem;

// How a front end plays a world, whoever fills it (`vorsilt play`, the page's program).
struct FrontendOptions {
    std::string scene;       // loaded at the start; empty: the world is already built
    long long frames = -1;   // quit after this many frames; -1 runs until the player leaves
    double fixedStep = 0;    // seconds a frame whatever the clock says; 0: the clock
    std::string screenshot;  // write the last frame here as a PNG (the desktop)
    // The atlas and font made when the game was built: the first of these there is
    // (gles/baked_art.h). None given: the atlas is built at start.
    std::vector<std::string> bakedArt;
    TouchScript script;      // replayed from the scene's first frame
    // Called before each frame with the frame number (the bot's hands).
    std::function<void(World&, long long frame)> driver;
    // Set: shows a replay at its recorded pace instead of playing. It builds the run in
    // the world (instead of `scene`) and returns what plays it; the world is fed by the
    // replay, never by the player, and its screen stays the recorded one.
    std::function<ReplayPlayer&(World&)> playback;
    // The player asked to leave the replay shown, or it ended (the page goes back to the game).
    std::function<void()> leave;
    // Sees a reduced copy of every frame shown (the flash report); see gles::RenderSystem.
    std::function<void(const uint8_t* rgba, int width, int height, double dt)> frameWatcher;
    bool bench = false;      // the page measures the record's commit for bench/web

    bool playingBack() const { return static_cast<bool>(playback); }
    // A person plays: real input is read and focus loss pauses.
    bool interactive() const { return script.events().empty() && !driver && !playingBack(); }
};

// What a front end draws on: a renderer with its surface.
class FrontendSurface {
public:
    virtual ~FrontendSurface() = default;
    // Starts drawing with `art` (and the first bake of `bakedArt` there is); false when it
    // cannot draw. Its reasons, and its notes when it can, are added to `messages`.
    virtual bool start(const ArtLibrary& art, const std::vector<std::string>& bakedArt,
                       std::vector<std::string>& messages) = 0;
    // Draws each of the world's frames from now on; detach() stops that.
    virtual void attach(World& world) = 0;
    virtual void detach() = 0;
    virtual void setTargetSize(int width, int height) = 0;
    // Draws the last frame again (nothing new to show).
    virtual void redraw() = 0;
    // Shows the frame drawn.
    virtual void present() = 0;
};

// Where the mixer's sound goes.
class AudioSink {
public:
    virtual ~AudioSink() = default;
    // Starts pulling from `mixer`, which outlives the sink's use of it (close() first);
    // false with a reason ("no audio device (...)") when there is no usable output.
    virtual bool open(Mixer& mixer, std::string* why) = 0;
    virtual void close() {}
};

// What a front end holds down in the world's input from the device: it can let go of all
// of it when the player leaves, so nothing stays pressed while they are away.
class HeldInput {
public:
    virtual ~HeldInput() = default;
    bool keyHeld(std::string_view key) const;
    // Passes a key's change to `input` and keeps track of it.
    void setKey(Input& input, const std::string& key, bool down);
    // Lifts every finger (reported as cancelled) and releases every key held.
    void releaseAll(Input& input);

protected:
    // The front end forgets the fingers it was following (a later lift is no second one).
    virtual void fingersLifted() {}

private:
    std::vector<std::string> keys_;
};

// Commits and makes durable whatever the record holds; a failure is logged.
void commitRecord(World& world);

class FrontendSession {
public:
    // How the front end starts its session.
    struct Platform {
        int refreshRate;           // Screen::refreshRate
        bool audioLater = false;   // the front end calls openAudio() itself, when it is ready
        double clockUnit = 1;      // what the front end's clock counts a second in (step())
        // Measures the surface and reports it (resize()) before the scene is built.
        std::function<void()> fit;
    };

    // Everything given must outlive the session.
    FrontendSession(World& world, const FrontendOptions& options, FrontendSurface& surface, AudioSink& audio,
                    HeldInput& hands);
    // The world is left without the session: no input hook, no renderer, no mixer.
    ~FrontendSession();
    FrontendSession(const FrontendSession&) = delete;
    FrontendSession& operator=(const FrontendSession&) = delete;

    // Starts the renderer, attaches the mixer (and opens the sound output, unless
    // `audioLater`), marks the app focused, fits the surface and starts the scene or the
    // replay (the world already knows its platform: the game was started on it). False with the renderer's reasons in `errors` when it cannot draw: nothing
    // else has happened then. The renderer's notes when it can are logged.
    bool start(const ArtLibrary& art, const Platform& platform, std::vector<std::string>& errors);
    // Opens the sound output; without one the game runs silent, and says so once.
    void openAudio();

    // The surface is `width` x `height` pixels: the renderer draws at that size and the
    // world's screen follows it, except while a replay keeps the recorded one. False when
    // that is the size it had.
    bool resize(int width, int height);

    // The real seconds the frame starting at `now` (on the front end's clock) covers: the
    // fixed step if there is one; after the start or a resume, one display refresh, so
    // the time away never reaches the game.
    double step(double now, int refreshRate);
    // One frame of `dt` real seconds: the world's, or the replay's frames that are due
    // (the last frame drawn again when none is).
    void frame(double dt);
    // Frames played since the start.
    long long frames() const { return frames_; }
    // The game asked to quit, or the frames asked for are played.
    bool done() const;

    // The player has gone (focus lost, the page hidden, the window minimised): every
    // finger and key is let go, a frame of no time shows the game pausing, the record is
    // committed and the sound stops; game time stands still until resume(). False, doing
    // nothing, when it already was paused.
    bool pause();
    // The player is back: the app reads focused, the sound goes on and the clock restarts.
    void resume();
    bool paused() const { return paused_; }

    Mixer& mixer() { return mixer_; }
    // The world's sound, when it has any (set by start()).
    AudioSystem* sound() const { return sound_; }
    ReplayPace& pace() { return pace_; }
    // Set while a replay is shown.
    ReplayPlayer* player() const { return player_; }

private:
    World& world_;
    const FrontendOptions& options_;
    FrontendSurface& surface_;
    AudioSink& audio_;
    HeldInput& hands_;
    Mixer mixer_;
    AudioSystem* sound_ = nullptr;
    bool audioTried_ = false;
    bool paused_ = false;
    bool resetClock_ = true;
    double clockUnit_ = 1;
    double last_ = 0;
    long long frames_ = 0;
    int width_ = 0, height_ = 0;
    ReplayPlayer* player_ = nullptr;
    ReplayPace pace_;
};

}  // namespace engine
