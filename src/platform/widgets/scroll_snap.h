#pragma once
// A horizontal list of panels that snaps to one at a time (the workshop's ship, theme and
// upgrade lists). It sits on a ScrollRect's object; the panels, in order, are the children
// of the scroll view's content, laid side by side, one viewport wide each. A drag moves
// the list; on release it settles on the nearest panel, and a quick flick that ends near
// where it began still moves one panel on.
//
// The optional page indicator is an object whose children are Toggles (in a ToggleGroup),
// one per panel: the current panel's toggle is on, and clicking one goes to its panel.
#include <vector>

#include "platform/event.h"
#include "platform/handle.h"
#include "platform/reflect.h"
#include "platform/widgets/listeners.h"
#include "platform/widgets/scroll_rect.h"

namespace engine {

class ScrollSnap : public Component {
public:
    Handle<ScrollRect> scrollRect;  // unset: the ScrollRect on the same object
    Handle<Object> pageIndicator;   // optional
    int startingPanel = 0;
    float snapSpeed = 10;           // per second: the fraction of the way covered grows with it
    float flickVelocity = 300;      // canvas pixels per second that make a flick
    Event onPanelChanged;           // invoked with the new current index
    Listeners<int> panelListeners;

    int panelCount() const;
    Object* panel(int i) const;  // nullptr out of range
    // The panel the list shows or is moving to.
    int currentPanel() const { return current_; }
    // The panel nearest to where the list is scrolled right now (differs while dragging).
    int nearestPanel() const;
    bool isSnapping() const { return snapping_; }

    // Moves the list to a panel (clamped), animated; jumpToPanel does it at once.
    void goToPanel(int i);
    void jumpToPanel(int i);
    void next() { goToPanel(current_ + 1); }
    void previous() { goToPanel(current_ - 1); }

    // Puts `panel` into the list at `index` (clamped to 0..count), under the content. The
    // shown panel stays in view.
    void addPanel(Object& panel, int index);
    // Takes panel `index` out of the list and destroys it. Out of range: nothing happens.
    void removePanel(int index);

    // The content's horizontal position that shows panel i.
    float panelPosition(int i) const;
    float panelWidth() const;  // the viewport's width in canvas pixels

    void onCreate() override;
    void onStart() override;
    void onDestroy() override;
    void onLateFrame() override;
    static void reflect(Reflect<ScrollSnap>& r);

private:
    ScrollRect* scroll() const;
    RectTransform* contentRect() const;
    // Panels are read from the content the first time they are asked for (other
    // components count them when created, before this one has started).
    void ensurePanels() const;
    void prunePanels() const;
    void layout();
    void layoutIfChanged();
    void setCurrent(int i);
    void snapTo(int i, bool animate);
    void updateIndicator();
    void hookScroll();
    void hookToggle(Object& toggleObject);
    void dragBegan();
    void dragEnded();

    mutable std::vector<Handle<Object>> panels_;
    mutable bool collected_ = false;
    int current_ = 0;
    Handle<Object> currentObject_;
    int dragStartPanel_ = 0;
    bool snapping_ = false;
    float target_ = 0;
    float laidOutWidth_ = -1;
    int laidOutCount_ = -1;
    Handle<ScrollRect> hooked_;
    int hookIds_[2] = {0, 0};
    std::vector<Handle<Object>> hookedToggles_;
};

}  // namespace engine
