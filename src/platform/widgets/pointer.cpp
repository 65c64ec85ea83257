/*
 * Turns one tracked finger into press, drag and click calls on widgets. Each frame update either
 * picks up a newly begun touch or follows the one it holds, and passes it to down, move or up. The
 * raycast in down decides which components get the press and the drag; they are kept as handles
 * for the later steps until reset drops them. The free functions at the end find objects by path,
 * convert their rectangles to screen pixels and drive a finger through clicks or whole frames.
 */
#include "platform/widgets/pointer.h"

#include "platform/input.h"
#include "platform/render_model.h"
#include "platform/widgets/button.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/canvas_group.h"
#include "platform/widgets/image.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/scroll_rect.h"

namespace engine {

namespace {

// An object with neither an Image nor a Text cannot be hit itself, but walk still tests its
// children.
bool takesRaycasts(const Object& o) {
    if (const Image* img = exactComponent<Image>(o); img && img->isActiveAndEnabled() && img->raycastTarget) return true;
    if (const Text* t = exactComponent<Text>(o); t && t->isActiveAndEnabled() && t->raycastTarget) return true;
    return false;
}

Rect toScreen(const Rect& r, float f) { return {r.x * f, r.y * f, r.width * f, r.height * f}; }

// Pre-order walk: a later hit is drawn above an earlier one. Under a scroll view only what
// shows can be touched: content scrolled out of the viewport takes no touches.
void walk(Object& o, const RectSpace& parent, float factor, bool blocks, bool inView, Vec2 p, Object*& hit) {
    // Returning here skips the whole subtree, so active children of an inactive object cannot be
    // hit.
    if (!o.activeSelf() || o.isDestroyed()) return;
    RectSpace space = childSpace(parent, o);
    // The flag is passed by value, so a group affects its own subtree and not its siblings. Below
    // a group that does not block, a nested group stays untouchable unless ignoreParentGroups is
    // set; then its own blocksRaycasts decides alone.
    if (const CanvasGroup* g = exactComponent<CanvasGroup>(o); g && g->isActiveAndEnabled())
        blocks = g->ignoreParentGroups ? g->blocksRaycasts : blocks && g->blocksRaycasts;
    const Rect r = toScreen(space.mapped(), factor);
    if (inView && blocks && takesRaycasts(o) && r.contains(p)) hit = &o;
    // This follows the object's own hit test, so the scroll view itself answers anywhere in its
    // rectangle, while its children also need the point inside the viewport. Once inView is false
    // it stays false further down, so nested views only narrow the area.
    if (const ScrollRect* view = exactComponent<ScrollRect>(o); view && view->isActiveAndEnabled()) {
        const RectTransform* port = view->viewport.get();
        inView = inView && (port && &port->object() != &o ? port->screenRect() : r).contains(p);
    }
    for (Object* c : o.children()) walk(*c, space, factor, blocks, inView, p, hit);
}

}  // namespace

PointerSystem::PointerSystem(World& world) : world_(world) {}

Object* PointerSystem::raycast(Vec2 p) const {
    std::vector<Canvas*> canvases;  // only on touch-down, not every frame
    Canvas::rootCanvases(world_, canvases);
    // The search runs from the end of the list and stops at the first canvas with a hit, so later
    // canvases win over earlier ones.
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        Canvas* c = *it;
        Object* hit = nullptr;
        Object& root = c->object();
        bool blocks = groupStateOf(root).blocksRaycasts;
        walk(root, rootSpace(root), c->scaleFactor(), blocks, true, p, hit);
        if (hit) return hit;
    }
    return nullptr;
}

// The search starts at the hit object itself and climbs. On one object the first enabled component
// that wants the event wins, and a null start gives nullptr.
Component* PointerSystem::handlerAbove(Object* o, bool drag) const {
    for (Object* x = o; x; x = x->parent()) {
        for (const auto& c : x->components()) {
            if (!c->isActiveAndEnabled()) continue;
            auto* h = dynamic_cast<PointerHandler*>(c.get());
            if (h && (drag ? h->wantsDrag() : h->wantsPress())) return c.get();
        }
    }
    return nullptr;
}

namespace {

template <class F>
void deliver(World& world, const Handle<Component>& target, F&& f) {
    // The handle is resolved at each delivery, because an earlier callback may have removed the
    // target; then nothing is sent.
    Component* c = target.get();
    if (!c) return;
    auto* h = dynamic_cast<PointerHandler*>(c);
    if (h) world.guarded(*c, kEventCall, [&] { f(*h); });
}

}  // namespace

void PointerSystem::down(Vec2 p) {
    // Both positions are set before event() is called, so the press event has a zero delta.
    pressPos_ = lastPos_ = p;
    dragging_ = false;
    Object* hit = raycast(p);
    hitObject_ = hit;
    overWidget_ = hit != nullptr;
    Component* press = handlerAbove(hit, false);
    pressHandler_ = press;
    // Looked up separately from the press: on a button inside a scroll view the button gets the
    // press and the view gets the drag.
    dragHandler_ = handlerAbove(hit, true);
    pressedObject_ = press ? press->objectPtr() : nullptr;
    PointerEvent e = event(p);
    e.hit = hit;
    deliver(world_, pressHandler_, [&](PointerHandler& h) { h.onPointerDown(e); });
}

PointerEvent PointerSystem::event(Vec2 p) const {
    PointerEvent e;
    e.position = p;
    e.pressPosition = pressPos_;
    e.delta = p - lastPos_;
    e.fingerId = finger_;
    e.pressed = pressedObject_.get();
    e.dragging = dragging_;
    return e;
}

void PointerSystem::move(Vec2 p) {
    // Must be built before lastPos_ changes, since the delta is measured from it.
    PointerEvent e = event(p);
    lastPos_ = p;
    // The distance counts from the press point, not from the last move: from (100,100) to
    // (106,108) is 10 pixels and starts a drag. Without a drag handler the press survives however
    // far the finger moves.
    if (!dragging_ && dragHandler_ && distance(p, pressPos_) >= kDragThreshold) {
        dragging_ = true;
        e.dragging = true;
        // The finger now drags (a scroll view around a button): the press is let go, so
        // the button neither stays pressed nor clicks.
        if (pressHandler_ && pressHandler_.get() != dragHandler_.get()) {
            deliver(world_, pressHandler_, [&](PointerHandler& h) { h.onPointerUp(e); });
            // With the handle cleared, up() sends neither a second release nor a click. A
            // component that handles both keeps its press and gets its release in up().
            pressHandler_.reset();
        }
        deliver(world_, dragHandler_, [&](PointerHandler& h) { h.onBeginDrag(e); });
    }
    if (dragging_) {
        e.dragging = true;
        deliver(world_, dragHandler_, [&](PointerHandler& h) { h.onDrag(e); });
    }
}

void PointerSystem::up(Vec2 p, bool released) {
    PointerEvent e = event(p);
    deliver(world_, pressHandler_, [&](PointerHandler& h) { h.onPointerUp(e); });
    // The handle is tested again because onPointerUp has just run and may have removed the
    // handler.
    if (released && !dragging_ && pressHandler_) {
        // A click needs the finger to leave over the same handler it went down on.
        Object* hit = raycast(p);
        e.hit = hit;
        // Handlers are compared, not hit objects, so pressing a button's image and releasing on
        // its label still clicks.
        if (handlerAbove(hit, false) == pressHandler_.get()) {
            ++clicks_;
            deliver(world_, pressHandler_, [&](PointerHandler& h) { h.onPointerClick(e); });
        }
    }
    // A cancelled drag ends here too, so every handler still present that got onBeginDrag gets
    // onEndDrag.
    if (dragging_) deliver(world_, dragHandler_, [&](PointerHandler& h) { h.onEndDrag(e); });
    reset();
}

void PointerSystem::reset() {
    // A negative id lets update accept the next touch that begins.
    finger_ = -1;
    pressHandler_.reset();
    dragHandler_.reset();
    pressedObject_.reset();
    hitObject_.reset();
    dragging_ = false;
    overWidget_ = false;
}

void PointerSystem::update(World& world) {
    const auto& touches = world.input().touches();
    if (finger_ < 0) {
        for (const Touch& t : touches) {
            // A finger that is already down when the pointer becomes free is not picked up midway.
            if (t.phase != TouchPhase::Began) continue;
            finger_ = t.fingerId;
            down(t.position);
            // A tap that began and ended inside one frame still clicks.
            break;
        }
        return;
    }
    const Touch* t = nullptr;
    for (const Touch& x : touches)
        if (x.fingerId == finger_) t = &x;
    // The held finger has vanished from the list without an end, so it is cancelled at its last
    // known position.
    if (!t) {
        up(lastPos_, false);
    } else if (t->phase == TouchPhase::Ended) {
        // The last stretch is handled as a move first: if it crosses the drag threshold, the
        // release ends a drag instead of clicking.
        if (t->position != lastPos_) move(t->position);
        up(t->position, true);
    } else if (t->phase == TouchPhase::Canceled) {
        up(t->position, false);
    } else if (t->position != lastPos_) {
        move(t->position);
    }
}

void PointerSystem::sceneUnloaded(World&) { reset(); }

bool PointerSystem::click(Vec2 p) {
    // A finger still held is cancelled first, so its handlers get their release before the new
    // press replaces them.
    if (finger_ >= 0) up(lastPos_, false);
    long long before = clicks_;
    finger_ = 0;
    down(p);
    up(p, true);
    return clicks_ != before;
}

VORSILT_WORLD_MODULE(50, PointerSystem);

bool clickAt(World& world, Vec2 pixels) {
    PointerSystem* s = world.system<PointerSystem>();
    return s && s->click(pixels);
}

namespace {

// The first object at `path` with the wanted component (roots may share a name).
template <class Accept>
Object* findAt(World& world, std::string_view path, Accept&& accept) {
    // "Canvas/Menu/Play" splits into "Canvas" and "Menu/Play". Without a slash the whole path is
    // the root's name and the rest is empty.
    std::string_view first = path.substr(0, path.find('/'));
    std::string_view rest = first.size() < path.size() ? path.substr(first.size() + 1) : std::string_view{};
    for (const auto& o : world.scene().objects()) {
        if (o->parent() || o->isDestroyed() || o->name != first) continue;
        Object* target = rest.empty() ? o.get() : o->findChild(rest);
        // A root that lacks the target, or whose target is refused, does not end the search; the
        // next root of that name is tried.
        if (target && accept(*target)) return target;
    }
    return nullptr;
}

}  // namespace

Button* findButton(World& world, std::string_view path) {
    Object* o = findAt(world, path, [](Object& x) { return x.getComponent<Button>() != nullptr; });
    return o ? o->getComponent<Button>() : nullptr;
}

Object* findPath(World& world, std::string_view path) {
    return findAt(world, path, [](Object&) { return true; });
}

Rect screenRectOf(const Object& o) {
    Rect r = spaceOf(o).mapped();
    Canvas* c = o.getComponentInParent<Canvas>();
    // Without a canvas the space is already in screen pixels, so the factor is 1.
    float f = c ? c->rootCanvas()->scaleFactor() : 1.0f;
    return {r.x * f, r.y * f, r.width * f, r.height * f};
}

void dragAndHold(World& world, Vec2 from, Vec2 to, int moveFrames, double frameSeconds) {
    Input& in = world.input();
    in.fingerDown(0, from);
    world.frame(frameSeconds);
    int n = moveFrames < 1 ? 1 : moveFrames;
    // Starting at 1 makes the last step land exactly on `to`: four frames give 0.25, 0.5, 0.75 and
    // 1.
    for (int k = 1; k <= n; ++k) {
        float t = static_cast<float>(k) / static_cast<float>(n);
        in.fingerMove(0, from + (to - from) * t);
        world.frame(frameSeconds);
    }
}

void releaseFinger(World& world, double frameSeconds) {
    world.input().fingerUp(0);
    // The lift reaches the widgets only when a frame runs.
    world.frame(frameSeconds);
}

void dragFrom(World& world, Vec2 from, Vec2 to, int moveFrames, double frameSeconds) {
    dragAndHold(world, from, to, moveFrames, frameSeconds);
    releaseFinger(world, frameSeconds);
}

Vec2 screenCenterOf(const Object& o) {
    Rect r = screenRectOf(o);
    return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
}

}  // namespace engine
