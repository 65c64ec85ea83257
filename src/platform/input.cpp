/*
 * Collects finger, key and text reports between frames and turns them into what one frame sees.
 * Each report updates the live state and is logged; beginFrame() then derives phases and deltas
 * from that state and hands over the queued text and the log. The key and touch queries read only
 * what the last beginFrame() produced, so a report shows from the next one on. Scripts are parsed
 * into events sorted by frame and played back through the same reporting methods, ahead of the
 * beginFrame() that should show them.
 */
#include "platform/input.h"

#include <algorithm>
#include <sstream>

#include "platform/data_reader.h"

namespace engine {

// Matches only a finger still down. A lifted one stays listed until its end has been shown, so a
// new touch with the same id gets an entry of its own.
Input::Finger* Input::finger(int id) {
    for (auto& f : fingers_)
        if (f.id == id && f.down) return &f;
    return nullptr;
}

// Uses the same methods a backend calls, so a replayed event is logged again and reaches
// frameEvents() like the first time.
void Input::report(const Event& e) {
    switch (e.kind) {
        case Event::Down: fingerDown(e.fingerId, e.position); break;
        case Event::Move: fingerMove(e.fingerId, e.position); break;
        case Event::Up: fingerUp(e.fingerId); break;
        case Event::CancelAll: cancelAllFingers(); break;
        case Event::KeyDown: setKey(e.text, true); break;
        case Event::KeyUp: setKey(e.text, false); break;
        case Event::Type: typeText(e.text); break;
        case Event::Backspace: typeBackspace(); break;
        case Event::Return: typeReturn(); break;
    }
}

// Touches, text and events already handed to the current frame stay as they are until the next
// beginFrame().
void Input::restore(State s) {
    fingers_ = std::move(s.fingers);
    keys_ = std::move(s.keys);
    pendingText_ = std::move(s.pendingText);
    log_ = std::move(s.pendingEvents);
}

void Input::fingerDown(int id, Vec2 pixels) {
    log_.push_back({Event::Down, id, pixels, {}});
    if (Finger* f = finger(id)) {  // a second down without an up: treat as a move
        f->position = pixels;
        return;
    }
    fingers_.push_back({id, pixels, pixels, true, false, false, false});
}

void Input::fingerMove(int id, Vec2 pixels) {
    // Logged even when no such finger is down, so the record matches what was reported.
    log_.push_back({Event::Move, id, pixels, {}});
    if (Finger* f = finger(id)) f->position = pixels;
}

void Input::fingerUp(int id) {
    log_.push_back({Event::Up, id, {}, {}});
    if (Finger* f = finger(id)) f->down = false;
}

void Input::cancelAllFingers() {
    log_.push_back({Event::CancelAll, 0, {}, {}});
    for (auto& f : fingers_)
        if (f.down) {
            f.down = false;
            f.canceled = true;
        }
}

// Adds the key on first use. The reference points into the vector, so it holds only until another
// key is added.
Input::Key& Input::key(std::string_view name) {
    for (auto& k : keys_)
        if (k.name == name) return k;
    keys_.push_back({std::string(name)});
    return keys_.back();
}

const Input::Key* Input::findKey(std::string_view name) const {
    for (const auto& k : keys_)
        if (k.name == name) return &k;
    return nullptr;
}

void Input::setKey(std::string_view name, bool down) {
    log_.push_back({down ? Event::KeyDown : Event::KeyUp, 0, {}, std::string(name)});
    Key& k = key(name);
    // Remembers a press that may be released before the frame starts; without it a quick tap would
    // go unseen.
    if (down && !k.down) k.pressedSinceFrame = true;
    k.down = down;
}

void Input::beginFrame() {
    // Fingers whose end was shown last frame are gone now.
    fingers_.erase(std::remove_if(fingers_.begin(), fingers_.end(), [](const Finger& f) { return f.endedShown; }),
                   fingers_.end());
    touches_.clear();
    for (auto& f : fingers_) {
        Touch t;
        t.fingerId = f.id;
        t.position = f.position;
        // A finger that came and went between two frames is shown once, as Ended with no movement.
        if (!f.reported) {
            t.phase = f.down ? TouchPhase::Began : TouchPhase::Ended;
            t.deltaPosition = {};
            f.reported = true;
        } else {
            // Several moves between frames add up to one delta: from (10, 10) to (30, 10) and then
            // (25, 10) gives (15, 0).
            t.deltaPosition = f.position - f.lastFramePosition;
            if (!f.down) t.phase = f.canceled ? TouchPhase::Canceled : TouchPhase::Ended;
            else t.phase = (t.deltaPosition == Vec2{}) ? TouchPhase::Stationary : TouchPhase::Moved;
        }
        // Marks the finger for removal at the next beginFrame(), so its end is visible for exactly
        // one frame.
        if (!f.down) f.endedShown = true;
        f.lastFramePosition = f.position;
        touches_.push_back(t);
    }
    // Keys: the frame sees a key down if it is held or was tapped since the last frame.
    for (auto& k : keys_) {
        // Saved before frameDown is overwritten, as getKeyDown() and getKeyUp() compare the two. A
        // key tapped between frames is down in the first frame and reads as going up in the
        // second.
        k.prevFrameDown = k.frameDown;
        k.frameDown = k.down || k.pressedSinceFrame;
        k.pressedSinceFrame = false;
    }
    // Swap keeps both buffers' capacity: typing allocates nothing once warmed up.
    textEntries_.swap(pendingText_);
    // After the swap this holds the previous frame's entries, which would be delivered again if
    // kept.
    pendingText_.clear();
    frameEvents_.swap(log_);
    log_.clear();
}

void Input::typeText(std::string_view utf8) {
    if (utf8.empty()) return;
    log_.push_back({Event::Type, 0, {}, std::string(utf8)});
    // Runs of characters merge into one entry: "ab" then "c" gives "abc". A backspace or return in
    // between starts a new entry, which keeps the editing order.
    if (!pendingText_.empty() && pendingText_.back().kind == TextEntry::Characters) {
        pendingText_.back().text.append(utf8);
        return;
    }
    pendingText_.push_back({TextEntry::Characters, std::string(utf8)});
}

void Input::typeBackspace() {
    log_.push_back({Event::Backspace, 0, {}, {}});
    pendingText_.push_back({TextEntry::Backspace, {}});
}

void Input::typeReturn() {
    log_.push_back({Event::Return, 0, {}, {}});
    pendingText_.push_back({TextEntry::Return, {}});
}

bool Input::getKey(std::string_view name) const {
    const Key* k = findKey(name);
    return k && k->frameDown;
}

bool Input::getKeyDown(std::string_view name) const {
    const Key* k = findKey(name);
    return k && k->frameDown && !k->prevFrameDown;
}

bool Input::getKeyUp(std::string_view name) const {
    const Key* k = findKey(name);
    return k && !k->frameDown && k->prevFrameDown;
}

bool Input::anyFingerDown() const {
    for (const auto& t : touches_)
        if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) return true;
    return false;
}

bool TouchScript::parse(const std::string& text, std::string* error) {
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    // Events gather here and replace the script only once every line has parsed, so an error
    // leaves the old events in place.
    std::vector<Event> parsed;
    while (std::getline(in, line)) {
        ++lineNo;
        auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream ls(line);
        Event e;
        std::string verb;
        if (!(ls >> e.frame >> verb) || e.frame < 0) {
            if (error) *error = "line " + std::to_string(lineNo) + ": expected '<frame> <down|move|up|key|type|backspace|return> ...'";
            return false;
        }
        if (verb == "down" || verb == "move") {
            e.kind = verb == "down" ? Event::Down : Event::Move;
            if (!(ls >> e.position.x >> e.position.y)) {
                if (error) *error = "line " + std::to_string(lineNo) + ": '" + verb + "' needs x and y in pixels";
                return false;
            }
        } else if (verb == "up") {
            e.kind = Event::Up;
        } else if (verb == "type") {
            e.kind = Event::Type;
            // Skips the blanks before the text but keeps those inside it and at its end. With no
            // text the key stays empty, and typeText() ignores it.
            std::getline(ls >> std::ws, e.key);
            while (!e.key.empty() && e.key.back() == '\r') e.key.pop_back();
        } else if (verb == "backspace" || verb == "return") {
            e.kind = verb == "backspace" ? Event::Backspace : Event::Return;
        } else if (verb == "key") {
            std::string state;
            if (!(ls >> e.key >> state) || (state != "down" && state != "up")) {
                if (error) *error = "line " + std::to_string(lineNo) + ": 'key' needs a name and down or up";
                return false;
            }
            e.kind = state == "down" ? Event::KeyDown : Event::KeyUp;
        } else {
            if (error) *error = "line " + std::to_string(lineNo) + ": unknown event '" + verb + "'";
            return false;
        }
        std::string extra;
        // Typed text has already taken the rest of its line, so only the other events are checked
        // for leftovers.
        if (e.kind != Event::Type && ls >> extra) {
            if (error) *error = "line " + std::to_string(lineNo) + ": unexpected '" + extra + "' after '" + verb + "'";
            return false;
        }
        parsed.push_back(e);
    }
    // Stable, so events of one frame keep their order in the file: a down and an up both on frame
    // 5 still arrive in that order. apply() searches by frame and relies on this sorting.
    std::stable_sort(parsed.begin(), parsed.end(), [](const Event& a, const Event& b) { return a.frame < b.frame; });
    events_ = std::move(parsed);
    return true;
}

bool TouchScript::load(const std::string& path, std::string* error) {
    std::string text;
    std::vector<std::string> errors;
    if (!readTextFile(path, text, errors)) {  // a folder, a looping link, a device that never ends
        if (error) *error = errors.front();
        return false;
    }
    if (parse(text, error)) return true;
    // The message already names the line, so the path only goes in front of it.
    if (error) *error = path + ": " + *error;
    return false;
}

void TouchScript::apply(long long frame, Input& input) const {
    // With events on frames 0, 3, 3 and 7, frame 3 starts at the second event and feeds two, while
    // frame 4 lands on 7 and feeds none. Events appended with add() are not sorted, so they must
    // come in frame order.
    auto it = std::lower_bound(events_.begin(), events_.end(), frame,
                               [](const Event& e, long long f) { return e.frame < f; });
    for (; it != events_.end() && it->frame == frame; ++it) {
        switch (it->kind) {
            case Event::Down: input.fingerDown(0, it->position); break;
            case Event::Move: input.fingerMove(0, it->position); break;
            case Event::Up: input.fingerUp(0); break;
            case Event::KeyDown: input.setKey(it->key, true); break;
            case Event::KeyUp: input.setKey(it->key, false); break;
            case Event::Type: input.typeText(it->key); break;
            case Event::Backspace: input.typeBackspace(); break;
            case Event::Return: input.typeReturn(); break;
        }
    }
}

// Gives -1 for an empty script, below any valid frame.
long long TouchScript::lastFrame() const { return events_.empty() ? -1 : events_.back().frame; }

}  // namespace engine
