#pragma once
// Pointer events for widgets. The first finger (the mouse on desktop) is the pointer.
// On touch-down the topmost raycast target under it is found (canvas sorting order, then
// hierarchy: later siblings on top); inactive objects, disabled images and subtrees of a
// group that does not block raycasts are passed over. The press goes to the nearest
// handler above the hit object that wants presses, a drag to the nearest that wants
// drags. A click is a release over the pressed handler's rectangle without a drag. Once a
// press has moved past the drag threshold and something under it takes drags (a scroll
// view around a button), it is a drag: the press is let go and no click follows.
//
// Widgets take events by also deriving from PointerHandler:
//   class Slider : public engine::Component, public engine::PointerHandler { ... };
#include <string_view>
#include <vector>

#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/scene.h"

namespace engine {

struct PointerEvent {
    Vec2 position;       // screen pixels, origin lower left
    Vec2 pressPosition;  // where the finger went down
    Vec2 delta;          // moved since the last event
    int fingerId = 0;
    Object* pressed = nullptr;  // the object that took the press (may be null)
    Object* hit = nullptr;      // the raycast target under the finger now (may be null)
    bool dragging = false;
};

class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void onPointerDown(const PointerEvent&) {}
    virtual void onPointerUp(const PointerEvent&) {}
    virtual void onPointerClick(const PointerEvent&) {}
    virtual void onBeginDrag(const PointerEvent&) {}
    virtual void onDrag(const PointerEvent&) {}
    virtual void onEndDrag(const PointerEvent&) {}
    // Which events it takes (a scroll view wants drags only, a button presses only).
    virtual bool wantsPress() const { return false; }
    virtual bool wantsDrag() const { return false; }
};

class PointerSystem final : public WorldSystem {
public:
    static constexpr float kDragThreshold = 10;  // pixels before a press becomes a drag

    explicit PointerSystem(World& world);
    void update(World& world) override;
    void sceneUnloaded(World& world) override;

    // The topmost raycast target under a screen point, or nullptr.
    Object* raycast(Vec2 pixels) const;
    // Is a finger held on a widget right now? (The game may ignore such touches.)
    bool isPointerOverWidget() const { return static_cast<bool>(pressedObject_) || overWidget_; }
    // The raycast target the held finger went down on (nullptr when none or not held).
    Object* pressHit() const { return hitObject_.get(); }
    bool isDragging() const { return dragging_; }

    // Feeds a whole press and release at once, outside the frame (tests, scripts):
    // returns true when a click was delivered.
    bool click(Vec2 pixels);

private:
    void down(Vec2 p);
    void move(Vec2 p);
    void up(Vec2 p, bool released);  // released: lifted (may click); else cancelled
    void reset();
    PointerEvent event(Vec2 p) const;
    Component* handlerAbove(Object* o, bool drag) const;

    World& world_;
    int finger_ = -1;
    Vec2 pressPos_, lastPos_;
    Handle<Object> pressedObject_;   // owner of the press handler
    Handle<Component> pressHandler_;
    Handle<Component> dragHandler_;
    Handle<Object> hitObject_;
    bool dragging_ = false;
    bool overWidget_ = false;
    long long clicks_ = 0;
};

// Test helpers: a click at a screen point (the pointer module's click), and a button by
// its object's path from the scene root ("Canvas/Menu/Play").
bool clickAt(World& world, Vec2 pixels);
class Button;
Button* findButton(World& world, std::string_view path);
// The screen point at the centre of an object's rectangle (for clickAt).
Vec2 screenCenterOf(const Object& o);
// An object's rectangle on the screen, in pixels.
Rect screenRectOf(const Object& o);
// An object by its path from the scene root ("Canvas/Settings/Music"), or nullptr.
Object* findPath(World& world, std::string_view path);
// The component of that type on the object at `path`, or nullptr.
template <class T>
T* findWidget(World& world, std::string_view path) {
    Object* o = findPath(world, path);
    return o ? o->getComponent<T>() : nullptr;
}
// Drives a finger through real frames: down at `from` (one frame), moving in a straight
// line to `to` over `moveFrames` frames, then lifted (one more frame). Every frame lasts
// `frameSeconds`. Scroll views see the drag and its speed as a player's finger would
// make them.
void dragFrom(World& world, Vec2 from, Vec2 to, int moveFrames, double frameSeconds = 1.0 / 60.0);
// The same but the finger stays down at `to` (release later with releaseFinger).
void dragAndHold(World& world, Vec2 from, Vec2 to, int moveFrames, double frameSeconds = 1.0 / 60.0);
void releaseFinger(World& world, double frameSeconds = 1.0 / 60.0);

}  // namespace engine
