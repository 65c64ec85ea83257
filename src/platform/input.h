#pragma once
// Touches and keys for the frame. A backend (SDL window, touch script, simulator bot)
// reports raw finger and key state; `Input` turns it into per-frame phases and deltas.
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position;       // screen pixels, origin at the lower left
    Vec2 deltaPosition;  // pixels moved since the last frame
    TouchPhase phase = TouchPhase::Began;
};

class Input {
public:
    // One report as the backend made it, kept so a run's input can be written down and fed
    // again exactly (replays).
    struct Event {
        enum Kind : unsigned char { Down, Move, Up, CancelAll, KeyDown, KeyUp, Type, Backspace, Return } kind = Down;
        int fingerId = 0;
        Vec2 position;
        std::string text;  // the key's name, or the characters typed
    };
    // Makes the report `e` describes.
    void report(const Event& e);

    // ---- what the backend reports, at any time between frames ----
    void fingerDown(int id, Vec2 pixels);
    void fingerMove(int id, Vec2 pixels);
    void fingerUp(int id);
    void cancelAllFingers();  // focus lost: fingers end as if lifted
    void setKey(std::string_view name, bool down);
    // Text entry for focused text inputs: typed characters (UTF-8) and editing keys, in
    // the order they came.
    void typeText(std::string_view utf8);
    void typeBackspace();
    void typeReturn();

    // Called by the world at the start of each frame: turns the reports into phases.
    void beginFrame();

    // ---- what game code reads ----
    int touchCount() const { return static_cast<int>(touches_.size()); }
    const Touch& getTouch(int i) const { return touches_.at(static_cast<size_t>(i)); }
    const std::vector<Touch>& touches() const { return touches_; }
    bool getKey(std::string_view name) const;      // held
    bool getKeyDown(std::string_view name) const;  // went down this frame
    bool getKeyUp(std::string_view name) const;    // went up this frame
    // The first finger doubles as the mouse for the interface toolkit.
    bool anyFingerDown() const;

    // The reports the frame's phases were made from, in order.
    const std::vector<Event>& frameEvents() const { return frameEvents_; }

    struct TextEntry {
        enum Kind { Characters, Backspace, Return } kind = Characters;
        std::string text;  // for Characters
    };
    // What was typed since the last frame.
    const std::vector<TextEntry>& textEntries() const { return textEntries_; }

    // A focused text field asks for typed text: the front ends open the phone's on-screen
    // keyboard or the desktop's text input while it does. Only they read it, after a
    // frame; nothing a run's input is made of depends on it (it is no part of State).
    struct TextWanted {
        bool on = false;
        bool numeric = false;  // digits only: the phone shows its number pad
        int limit = 0;         // characters at most; 0: no limit
        bool operator==(const TextWanted&) const = default;
    };
    void wantText(const void* owner, TextWanted how) {
        textOwner_ = owner;
        textWanted_ = how;
        textWanted_.on = true;
    }
    void stopText(const void* owner) {
        if (textOwner_ == owner) textOwner_ = nullptr;
    }
    TextWanted textWanted() const { return textOwner_ ? textWanted_ : TextWanted{}; }

    struct Finger {
        int id;
        Vec2 position;
        Vec2 lastFramePosition;
        bool down;         // still touching
        bool reported;     // has appeared in a frame
        bool endedShown;   // its Ended phase has been delivered
        bool canceled;
    };
    struct Key {
        std::string name;
        bool down = false;               // as last reported
        bool pressedSinceFrame = false;  // went down since the last frame (maybe up again)
        bool frameDown = false;          // what this frame sees
        bool prevFrameDown = false;
    };
    // Everything the next frame's phases depend on, so a replay can start mid-session.
    struct State {
        std::vector<Finger> fingers;
        std::vector<Key> keys;
        std::vector<TextEntry> pendingText;
        std::vector<Event> pendingEvents;
    };
    State state() const { return {fingers_, keys_, pendingText_, log_}; }
    void restore(State s);

private:
    Finger* finger(int id);
    Key& key(std::string_view name);
    const Key* findKey(std::string_view name) const;

    std::vector<Finger> fingers_;
    std::vector<Touch> touches_;
    std::vector<Key> keys_;
    std::vector<TextEntry> pendingText_;
    std::vector<TextEntry> textEntries_;
    std::vector<Event> log_, frameEvents_;
    const void* textOwner_ = nullptr;  // compared, never followed
    TextWanted textWanted_;
};

// Scripted input, one event a line (tests, `--touch-script`, the simulator):
//   <frame> down <x> <y>     finger 0 touches at pixel (x, y)
//   <frame> move <x> <y>     finger 0 moves there
//   <frame> up               finger 0 lifts
//   <frame> key <name> down|up
//   <frame> type <text>      the rest of the line is typed into a focused text input
//   <frame> backspace        an editing key for text inputs
//   <frame> return
// Blank lines and lines starting with '#' are ignored; frames count from 0.
class TouchScript {
public:
    struct Event {
        long long frame = 0;
        enum Kind { Down, Move, Up, KeyDown, KeyUp, Type, Backspace, Return } kind = Down;
        Vec2 position;
        std::string key;  // the key's name, or the text typed
    };
    // Returns false and fills `error` ("line 3: ...") on a malformed script.
    bool parse(const std::string& text, std::string* error);
    // The same from a file; errors start with the path ("run.touch: line 3: ...").
    bool load(const std::string& path, std::string* error);
    void add(const Event& e) { events_.push_back(e); }
    // Feeds every event of `frame` to the input.
    void apply(long long frame, Input& input) const;
    const std::vector<Event>& events() const { return events_; }
    long long lastFrame() const;

private:
    std::vector<Event> events_;
};

}  // namespace engine
