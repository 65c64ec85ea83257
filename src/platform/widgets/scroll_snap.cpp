/*
 * Keeps the panels as handles, lays them out in cells one viewport wide and shows panel i by
 * setting the content's anchored x to minus i widths. Drag listeners on the scroll view feed
 * dragBegan and dragEnded, which pick a target panel; onLateFrame then eases the content towards
 * target_. Moves to a panel go through snapTo, and setCurrent is where the index, the indicator
 * and the listeners are brought together. Layout must come before snapping, because positions
 * depend on the panel count and width.
 */
#include "platform/widgets/scroll_snap.h"

#include <algorithm>
#include <cmath>

#include "platform/widgets/notify.h"
#include "platform/time.h"
#include "platform/widgets/toggle.h"

namespace engine {

void ScrollSnap::reflect(Reflect<ScrollSnap>& r) {
    r.field("scrollRect", &ScrollSnap::scrollRect)
        .field("pageIndicator", &ScrollSnap::pageIndicator)
        .field("startingPanel", &ScrollSnap::startingPanel)
        .field("snapSpeed", &ScrollSnap::snapSpeed)
        .field("flickVelocity", &ScrollSnap::flickVelocity)
        .field("onPanelChanged", &ScrollSnap::onPanelChanged)
        .method("NextScreen", &ScrollSnap::next)
        .method("PreviousScreen", &ScrollSnap::previous)
        .method("GoToScreen", &ScrollSnap::goToPanel)
        .method("next", &ScrollSnap::next)
        .method("previous", &ScrollSnap::previous)
        .method("goToPanel", &ScrollSnap::goToPanel)
        .method("removePanel", &ScrollSnap::removePanel);
}
VORSILT_REGISTER(ScrollSnap);

ScrollRect* ScrollSnap::scroll() const {
    if (ScrollRect* s = scrollRect.get()) return s;
    return getComponent<ScrollRect>();
}

RectTransform* ScrollSnap::contentRect() const {
    ScrollRect* s = scroll();
    return s ? s->content.get() : nullptr;
}

// The children are read once. After that only addPanel brings in a panel, so an object parented to
// the content by other means is not counted, even if the list was empty when first read.
void ScrollSnap::ensurePanels() const {
    if (!collected_) {
        RectTransform* c = contentRect();
        if (!c) return;  // not wired yet: ask again later
        collected_ = true;
        panels_.clear();
        for (Object* o : c->object().children())
            if (!o->isDestroyed()) panels_.push_back(o);
    }
    // Dead panels are dropped on every query, so when one is destroyed elsewhere the later panels
    // move down one index.
    prunePanels();
}

void ScrollSnap::prunePanels() const {
    std::erase_if(panels_, [](const Handle<Object>& h) {
        Object* o = h.get();
        return !o || o->isDestroyed();
    });
}

int ScrollSnap::panelCount() const {
    ensurePanels();
    return static_cast<int>(panels_.size());
}

Object* ScrollSnap::panel(int i) const {
    ensurePanels();
    if (i < 0 || i >= static_cast<int>(panels_.size())) return nullptr;
    return panels_[static_cast<size_t>(i)].get();
}

float ScrollSnap::panelWidth() const {
    ScrollRect* s = scroll();
    return s ? s->viewRect().width : 0;
}

// Negative because the content moves left to show later panels: with a width of 400, panel 2 is
// shown at x = -800.
float ScrollSnap::panelPosition(int i) const { return -static_cast<float>(i) * panelWidth(); }

int ScrollSnap::nearestPanel() const {
    int n = panelCount();
    RectTransform* c = contentRect();
    float w = panelWidth();
    // The list may be empty, unwired or still without a width; returning 0 here also avoids
    // dividing by zero.
    if (n == 0 || !c || w <= 0) return 0;
    // With a width of 400 and x at -500 this rounds 1.25 to panel 1. Pulled past the left edge to
    // x = 300 it gives -1, which the clamp turns into 0.
    int i = static_cast<int>(std::lround(-c->anchoredPosition.x / w));
    return std::clamp(i, 0, n - 1);
}

void ScrollSnap::layout() {
    RectTransform* c = contentRect();
    if (!c) return;
    ensurePanels();
    float w = panelWidth();
    int n = static_cast<int>(panels_.size());
    // The content is a strip n viewports wide, its left edge at the viewport's.
    c->anchorMin = {0, 0};
    // The anchors span the viewport's height but not its width, so the zero height in sizeDelta
    // means full height while the width is absolute: three panels of 400 make 1200.
    c->anchorMax = {0, 1};
    c->pivot = {0, 0.5f};
    c->sizeDelta = {w * static_cast<float>(n), 0};
    c->anchoredPosition.y = 0;
    // A stretched panel's size is relative to its anchors, so the anchored span is added before
    // the anchors are collapsed: spanning 0 to 1 with a size of -20 in a 400 cell, it becomes 380
    // wide. Its anchors then coincide, so a repeated layout does not add the span again.
    for (int i = 0; i < n; ++i) {
        Object* p = panels_[static_cast<size_t>(i)].get();
        RectTransform* rt = p->getComponent<RectTransform>();
        if (!rt) rt = &p->addComponent<RectTransform>();
        // Each panel is centred in its cell; one stretched across keeps its insets.
        if (rt->anchorMin.x != rt->anchorMax.x) rt->sizeDelta.x += w * (rt->anchorMax.x - rt->anchorMin.x);
        rt->anchorMin.x = rt->anchorMax.x = 0;
        rt->pivot.x = 0.5f;
        // Measured from the strip's left edge to the middle of the cell: at a width of 400, panel
        // 1 is centred at 600.
        rt->anchoredPosition.x = w * (static_cast<float>(i) + 0.5f);
    }
    // layoutIfChanged compares against these to decide whether the strip must be rebuilt.
    laidOutWidth_ = w;
    laidOutCount_ = n;
}

// At rest the content is put straight on the current panel's new position. During a snap only the
// target moves, so the animation carries on from where it is.
void ScrollSnap::layoutIfChanged() {
    if (panelCount() != laidOutCount_ || panelWidth() != laidOutWidth_) {
        layout();
        // The view stays on its panel through a resize.
        if (!snapping_) snapTo(current_, false);
        else target_ = panelPosition(current_);
    }
}

void ScrollSnap::setCurrent(int i) {
    Object* now = panel(i);
    // The object is compared as well as the index. If the current panel is removed and its
    // neighbour takes over the same index, listeners still hear of it.
    bool changed = i != current_ || now != currentObject_.get();
    current_ = i;
    currentObject_ = now;
    updateIndicator();
    // The indicator has been refreshed by now even when nothing changed, and current_ is already
    // set, so a listener that asks for the current panel gets the new one.
    if (!changed) return;
    notifyValue(*this, onPanelChanged, panelListeners, i);
}

// Listeners hear of the new panel when the move starts, not when it arrives. setCurrent comes last
// because a listener may itself ask for another panel, and that request must not be overwritten by
// this one.
void ScrollSnap::snapTo(int i, bool animate) {
    int n = panelCount();
    // An empty list uses index 0, since clamping to an upper limit of -1 would be invalid.
    i = n == 0 ? 0 : std::clamp(i, 0, n - 1);
    // Leftover inertia would otherwise push the content away from the target.
    if (ScrollRect* s = scroll()) s->stopMovement();
    target_ = panelPosition(i);
    snapping_ = animate;
    if (!animate)
        if (RectTransform* c = contentRect()) c->anchoredPosition.x = target_;
    setCurrent(i);
}

void ScrollSnap::goToPanel(int i) {
    // Panels may have come or gone since the last frame's check, and the strip must fit them
    // before a position on it is used.
    if (laidOutCount_ != panelCount()) layout();
    snapTo(i, true);
}

void ScrollSnap::jumpToPanel(int i) {
    if (laidOutCount_ != panelCount()) layout();
    snapTo(i, false);
}

void ScrollSnap::addPanel(Object& p, int index) {
    RectTransform* c = contentRect();
    if (!c) return;
    // Existing children are collected before the new one is parented; otherwise the first
    // collection would pick it up as a child and the requested index would be ignored.
    ensurePanels();
    int n = static_cast<int>(panels_.size());
    index = std::clamp(index, 0, n);
    if (!p.getComponent<RectTransform>()) p.addComponent<RectTransform>();
    p.setParent(&c->object(), false);
    for (const auto& h : panels_)
        if (h.get() == &p) return;  // already in the list
    panels_.insert(panels_.begin() + index, &p);
    // Inserting at or before the current panel pushes it up by one: with panel 1 current,
    // inserting at 0 makes it 2, while inserting at 2 leaves it at 1.
    int cur = n == 0 ? 0 : (index <= current_ ? current_ + 1 : current_);
    layout();
    // The panel on show stays on show.
    bool wasSnapping = snapping_;
    snapTo(cur, false);
    if (wasSnapping) snapping_ = false;
}

void ScrollSnap::removePanel(int index) {
    ensurePanels();
    int n = static_cast<int>(panels_.size());
    if (index < 0 || index >= n) return;
    Object* p = panels_[static_cast<size_t>(index)].get();
    // Taken off the list before it is deactivated, so code that reacts to the deactivation already
    // sees the shorter list.
    panels_.erase(panels_.begin() + index);
    // Gone from view now; removed from the scene at the end of the frame.
    p->setActive(false);
    world().destroy(*p);
    // When the current panel itself goes, its index stays and the next panel moves into it.
    int cur = index < current_ ? current_ - 1 : current_;
    // The last index after the removal is n - 2: removing the last of three panels while it is
    // current gives 2, clamped to 1. The inner max keeps the range valid when the only panel goes.
    cur = std::clamp(cur, 0, std::max(0, n - 2));
    layout();
    snapTo(cur, false);
}

void ScrollSnap::updateIndicator() {
    Object* ind = pageIndicator.get();
    if (!ind) return;
    int i = 0;
    for (Object* o : ind->children()) {
        if (o->isDestroyed()) continue;
        if (Toggle* t = o->getComponent<Toggle>()) {
            // Set without notifying, so the dot being switched on does not act like a press and
            // start another move.
            if (t->isOn != (i == current_)) t->setIsOnWithoutNotify(i == current_);
        }
        // Children without a Toggle still take up an index, here and in the press handler, so both
        // number the dots alike.
        ++i;
    }
}

// Runs every late frame and returns at once while the view is unchanged. If another scroll view
// has been assigned, the listeners move over to it.
void ScrollSnap::hookScroll() {
    ScrollRect* s = scroll();
    if (!s || hooked_.get() == s) return;
    if (ScrollRect* old = hooked_.get()) {
        old->beginDragListeners.remove(hookIds_[0]);
        old->endDragListeners.remove(hookIds_[1]);
    }
    // The callbacks hold a handle and look it up when called, so one that outlives this component
    // does nothing.
    Handle<ScrollSnap> self = this;
    hookIds_[0] = s->beginDragListeners.add([self] {
        if (ScrollSnap* me = self.get()) me->dragBegan();
    });
    hookIds_[1] = s->endDragListeners.add([self] {
        if (ScrollSnap* me = self.get()) me->dragEnded();
    });
    hooked_ = s;
}

void ScrollSnap::hookToggle(Object& o) {
    Toggle* t = o.getComponent<Toggle>();
    if (!t) return;
    // onLateFrame offers every dot each frame; without this check the listeners would pile up on
    // it.
    for (const auto& h : hookedToggles_)
        if (h.get() == &o) return;
    std::erase_if(hookedToggles_, [](const Handle<Object>& h) { return !h; });
    hookedToggles_.push_back(&o);
    Handle<ScrollSnap> self = this;
    Handle<Object> mine = &o;
    // A press on a dot goes to its panel.
    t->valueListeners.add([self, mine](bool on) {
        ScrollSnap* me = self.get();
        Object* dot = mine.get();
        Object* ind = me ? me->pageIndicator.get() : nullptr;
        // Dots also report being switched off, and only the one that went on names a destination.
        if (!on || !dot || !ind) return;
        // The index is counted at the time of the press, so it stays right after dots are added,
        // removed or reordered.
        int i = 0;
        for (Object* c : ind->children()) {
            if (c->isDestroyed()) continue;
            if (c == dot) {
                if (i != me->current_) me->goToPanel(i);
                return;
            }
            ++i;
        }
    });
}

void ScrollSnap::dragBegan() {
    snapping_ = false;
    // Taken from the scroll position rather than current_, because a drag can catch the list
    // halfway through a snap.
    dragStartPanel_ = nearestPanel();
}

void ScrollSnap::dragEnded() {
    ScrollRect* s = scroll();
    int target = nearestPanel();
    // Read before goToPanel, which zeroes it. Negative velocity means the content moves left,
    // towards later panels: starting and ending nearest to panel 1 at -450, with a threshold of
    // 300, goes to panel 2. On the last panel the clamp in snapTo holds it there.
    float v = s ? s->velocity.x : 0;
    // A quick flick that did not get past half a panel still turns one page.
    if (target == dragStartPanel_ && std::fabs(v) > flickVelocity) target += v < 0 ? 1 : -1;
    goToPanel(target);
}

void ScrollSnap::onCreate() {
    // A copy of a live list must find its own panels and hook its own view.
    panels_.clear();
    collected_ = false;
    current_ = 0;
    currentObject_.reset();
    snapping_ = false;
    // A count of -1 matches no real list, so the first comparison always leads to a layout.
    laidOutWidth_ = -1;
    laidOutCount_ = -1;
    hooked_.reset();
    hookedToggles_.clear();
}

void ScrollSnap::onStart() {
    hookScroll();
    layout();
    // Where it starts is not a change: listeners hear of the first real one.
    int n = panelCount();
    current_ = n == 0 ? 0 : std::clamp(startingPanel, 0, n - 1);
    // Filled in beforehand so that setCurrent, reached through snapTo, finds both index and object
    // unchanged and stays silent.
    currentObject_ = panel(current_);
    snapTo(current_, false);
}

void ScrollSnap::onDestroy() {
    if (ScrollRect* old = hooked_.get()) {
        old->beginDragListeners.remove(hookIds_[0]);
        old->endDragListeners.remove(hookIds_[1]);
    }
}

void ScrollSnap::onLateFrame() {
    hookScroll();
    // Before the easing below, so that a resize in this frame has already corrected target_.
    layoutIfChanged();
    if (Object* ind = pageIndicator.get())
        for (Object* o : ind->children())
            if (!o->isDestroyed()) hookToggle(*o);
    RectTransform* c = contentRect();
    ScrollRect* s = scroll();
    if (snapping_ && c && !(s && s->isDragging())) {
        float dt = time().unscaledDeltaTime;
        float x = c->anchoredPosition.x;
        // The share of the remaining distance covered this frame: speed 10 at 0.016 s gives 0.16,
        // so from 0 towards -400 the first step is -64. The cap at 1 stops a long frame from
        // overshooting, and the floor at 0 stops a negative speed from moving away.
        float k = std::min(1.0f, std::max(0.0f, snapSpeed) * dt);
        x += (target_ - x) * k;
        // Within half a pixel it lands exactly, so the list comes to rest.
        if (std::fabs(target_ - x) < 0.5f) {
            x = target_;
            snapping_ = false;
        }
        c->anchoredPosition.x = x;
        if (s) s->stopMovement();
    }
    updateIndicator();
}

}  // namespace engine
