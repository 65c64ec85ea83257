// Scroll views and the scroll-snap list: dragging, inertia, springing back, snapping to
// panels, flicks, adding and removing panels, the page indicator, and drags that start
// on a button.
#include <gtest/gtest.h>

#include "platform/content.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "platform/widgets/button.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/image.h"
#include "platform/widgets/pointer.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/scroll_rect.h"
#include "platform/widgets/scroll_snap.h"
#include "platform/widgets/toggle.h"

using namespace engine;

namespace {

// Frames advance by this fixed step, so counts in the tests convert straight to time: 120 frames
// are two seconds, and 40 px in a frame is 2400 px/s.
constexpr double kFrame = 1.0 / 60;

RectTransform& addRect(World& w, const char* name, Object* parent, Vec2 aMin, Vec2 aMax, Vec2 pos, Vec2 size) {
    Object& o = w.createObject(name, parent);
    auto& rt = o.addComponent<RectTransform>();
    rt.anchorMin = aMin;
    rt.anchorMax = aMax;
    rt.anchoredPosition = pos;
    rt.sizeDelta = size;
    return rt;
}

// A full-screen canvas with a scroll view filling it; the content starts at the
// viewport's left edge.
struct View {
    World& world;
    Object& canvas;
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    explicit View(World& w, Vec2 contentSize) : world(w), canvas(w.createObject("Canvas")) {
        canvas.addComponent<Canvas>();
        RectTransform& view = addRect(w, "Scroll", &canvas, {0, 0}, {1, 1}, {0, 0}, {0, 0});
        view.object().addComponent<Image>();
        content = &addRect(w, "Content", &view.object(), {0, 0}, {0, 0}, {0, 0}, contentSize);
        // With pivot and both anchors in the lower left corner, anchoredPosition.x is the distance
        // from the viewport's left edge to the content's. It starts at 0 and falls as the content
        // scrolls, so the tests can compare it with the finger's travel directly.
        content->pivot = {0, 0};
        scroll = &view.object().addComponent<ScrollRect>();
        scroll->content = content;
        scroll->vertical = false;
    }
};

// Three 300 x 400 panels in a snapping list, with a page indicator of three dots.
struct SnapList : View {
    ScrollSnap* snap = nullptr;
    Object* dots = nullptr;
    std::vector<int> changes;
    // The content starts with zero size and the panels lie on top of one another at its centre:
    // giving each its own viewport is left to ScrollSnap. Panels and dots exist before ScrollSnap
    // is added, so its first frame finds the complete list.
    explicit SnapList(World& w, int panels = 3) : View(w, {0, 0}) {
        for (int i = 0; i < panels; ++i) {
            std::string name = "Panel" + std::to_string(i);
            addRect(w, name.c_str(), &content->object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 400})
                .object()
                .addComponent<Image>();
        }
        RectTransform& ind = addRect(w, "Dots", &canvas, {0.5f, 0}, {0.5f, 0}, {0, 60}, {200, 40});
        dots = &ind.object();
        auto& group = dots->addComponent<ToggleGroup>();
        for (int i = 0; i < panels; ++i) addDot(group, i);
        snap = &scroll->object().addComponent<ScrollSnap>();
        snap->pageIndicator = dots;
        // The lambda keeps this, so a SnapList has to stay where it was built while its world runs
        // frames. It is registered before the first frame, yet the starting panel adds no entry:
        // the snapping test expects the list to begin with the first real change, 1.
        snap->panelListeners.add([this](int i) { changes.push_back(i); });
        w.frame(kFrame);  // starts
    }
    // Dots sit 60 apart, at x 20, 80 and 140 for three panels. They share one name, so the tests
    // find them by child index.
    void addDot(ToggleGroup& group, int i) {
        RectTransform& d = addRect(world, "Dot", dots, {0, 0.5f}, {0, 0.5f}, {20 + 60.0f * i, 0}, {40, 40});
        d.object().addComponent<Image>();
        d.object().addComponent<Toggle>().setGroup(&group);
    }
    float x() const { return content->anchoredPosition.x; }
    std::vector<bool> dotsOn() const {
        std::vector<bool> on;
        for (Object* d : dots->children())
            if (!d->isDestroyed()) on.push_back(d->getComponent<Toggle>()->isOn);
        return on;
    }
    void settle(int frames = 120) { world.frames(frames, kFrame); }
};

class ScrollTest : public ::testing::Test {
protected:
    void SetUp() override { resetSharedState(); }
    World world;
};

}  // namespace

TEST_F(ScrollTest, DraggingMovesTheContentWithTheFinger) {
    View v(world, {1620, 960});
    int begins = 0, drags = 0, ends = 0;
    v.scroll->beginDragEvent.addListener([&] { ++begins; });
    v.scroll->dragEvent.addListener([&] { ++drags; });
    v.scroll->endDragEvent.addListener([&] { ++ends; });
    v.scroll->inertia = false;
    // The finger moves 300 px left and 20 px up; the slant shows that the upward part is dropped
    // while vertical is off. The lower bound of 29 drag events for 30 steps allows for one step
    // that raises none.
    dragFrom(world, {400, 480}, {100, 500}, 30);
    EXPECT_FLOAT_EQ(v.content->anchoredPosition.x, -300);
    EXPECT_FLOAT_EQ(v.content->anchoredPosition.y, 0) << "vertical scrolling is off";
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_GE(drags, 29);
    world.frames(10, kFrame);
    EXPECT_FLOAT_EQ(v.content->anchoredPosition.x, -300) << "no inertia: it stays";

    // Normalised over the overflow of 1080 px.
    EXPECT_NEAR(v.scroll->horizontalNormalizedPosition(), 300.0f / 1080, 1e-5f);
    v.scroll->setHorizontalNormalizedPosition(0.5f);
    EXPECT_FLOAT_EQ(v.content->anchoredPosition.x, -540);
    EXPECT_FLOAT_EQ(v.scroll->horizontalNormalizedPosition(), 0.5f);

    // Vertically the same, and the other axis stays put.
    v.scroll->horizontal = false;
    v.scroll->vertical = true;
    // A height of 2000 against the 960 px viewport leaves 1040 px to scroll. The finger then goes
    // down 300 px and left 10 px, so y becomes -300 while x keeps the -300 set here, as horizontal
    // is off.
    v.content->sizeDelta = {1620, 2000};
    v.content->anchoredPosition = {-300, 0};
    dragFrom(world, {270, 700}, {260, 400}, 30);
    EXPECT_FLOAT_EQ(v.content->anchoredPosition.y, -300);
    EXPECT_FLOAT_EQ(v.content->anchoredPosition.x, -300);
    EXPECT_NEAR(v.scroll->verticalNormalizedPosition(), 300.0f / 1040, 1e-5f);

    // On a canvas scaled 2x, a finger's 200 screen pixels are 100 canvas pixels.
    WorldConfig doubled;
    doubled.screenWidth = 1080;
    doubled.screenHeight = 1920;
    World big(std::move(doubled));
    View w2(big, {1620, 960});
    w2.scroll->inertia = false;
    dragFrom(big, {800, 960}, {600, 960}, 20);
    EXPECT_FLOAT_EQ(w2.content->anchoredPosition.x, -100);
}

TEST_F(ScrollTest, InertiaCarriesAFlickAndComesToRestTheSameWayEveryTime) {
    auto run = [](std::vector<float>& trace) {
        // Reset inside the lambda as well: SetUp ran once for the test, and the second run must
        // start from the same shared state as the first for the traces to match.
        resetSharedState();
        World w;
        View v(w, {5400, 960});
        dragFrom(w, {500, 480}, {300, 480}, 5);  // 2400 px/s at the end
        float released = v.content->anchoredPosition.x;
        for (int i = 0; i < 600; ++i) {
            w.frame(kFrame);
            trace.push_back(v.content->anchoredPosition.x);
        }
        EXPECT_LT(trace.back(), released - 200) << "it kept going";
        EXPECT_EQ(v.scroll->velocity, (Vec2{0, 0})) << "and stopped";
        // Slowing down: every step shorter than the one before.
        for (size_t i = 2; i < 60; ++i) EXPECT_LE(trace[i - 1] - trace[i], trace[i - 2] - trace[i - 1] + 1e-3f);
    };
    std::vector<float> a, b;
    run(a);
    run(b);
    // Exact equality of all 600 floats, with no tolerance: the same input and the same frame steps
    // must give the same motion. The last two samples being equal shows the content is at rest,
    // not creeping.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a[598], a[599]);
}

TEST_F(ScrollTest, PulledPastTheEdgeItLagsAndSpringsBackExactly) {
    View v(world, {1620, 960});
    // The content already sits at its left edge, so pulling right by 300 px goes beyond it. The
    // finger is held so that the stretched position can be read before the spring starts to undo
    // it.
    dragAndHold(world, {100, 480}, {400, 480}, 30);
    float pulled = v.content->anchoredPosition.x;
    EXPECT_GT(pulled, 0);
    EXPECT_LT(pulled, 300) << "rubber band: less than the finger moved";
    releaseFinger(world);
    world.frames(120, kFrame);
    EXPECT_EQ(v.content->anchoredPosition.x, 0);

    v.scroll->movementType = ScrollMovement::Clamped;
    dragAndHold(world, {100, 480}, {400, 480}, 30);
    EXPECT_EQ(v.content->anchoredPosition.x, 0);
    releaseFinger(world);
}

TEST_F(ScrollTest, ADragThatStartsOnAButtonScrollsAndDoesNotClick) {
    View v(world, {1620, 960});
    RectTransform& b = addRect(world, "Buy", &v.content->object(), {0, 0}, {0, 0}, {270, 480}, {200, 100});
    b.object().addComponent<Image>();
    auto& button = b.object().addComponent<Button>();
    int clicks = 0;
    button.onClick.addListener([&] { ++clicks; });

    // The drag starts on the button's centre and the content follows, carrying the button from 270
    // to about 170, where the finger is lifted. The release is therefore still over the button,
    // and the missing click is due to the drag, not to the finger having left it.
    dragAndHold(world, {270, 480}, {170, 480}, 10);
    EXPECT_FALSE(button.isPressed()) << "let go once it became a drag";
    releaseFinger(world);
    EXPECT_EQ(clicks, 0);
    EXPECT_LT(v.content->anchoredPosition.x, -99);

    // A wobble under the threshold is still a tap.
    v.scroll->stopMovement();
    world.frames(200, kFrame);
    // The button has moved with the content, so its place is asked for again once the scrolling
    // has stopped. The wobble {4, 3} is 5 px long, under the drag threshold.
    Vec2 at = screenCenterOf(b.object());
    dragFrom(world, at, at + Vec2{4, 3}, 3);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ScrollTest, SnapListLaysOutPanelsAndSettlesOnTheNearest) {
    SnapList s(world);
    ASSERT_EQ(s.snap->panelCount(), 3);
    EXPECT_EQ(s.snap->panel(1)->name, "Panel1");
    EXPECT_EQ(s.snap->panel(3), nullptr);
    Rect p1 = s.snap->panel(1)->getComponent<RectTransform>()->rect();
    EXPECT_FLOAT_EQ(p1.x + p1.width / 2, 540 + 270) << "centred in the second viewport";
    EXPECT_EQ(s.dotsOn(), (std::vector<bool>{true, false, false}));

    struct Case {
        const char* what;
        float dx;  // finger's travel
        int frames;
        int want;  // panel it settles on
    };
    // Each case starts from the panel where the one before came to rest, so their order matters.
    // Half a viewport is 270 px: a slow drag of 300 passes it, one of 100 does not and returns.
    // The flicks cover 80 px in 3 frames, about 1600 px/s, and move one panel by speed alone.
    const Case cases[] = {
        {"slow, past half a panel", -300, 120, 1},
        {"slow, short of half: back", -100, 120, 1},
        {"slow, back past half", 300, 120, 0},
        {"flick: one panel on", -80, 3, 1},
        {"flick again", -80, 3, 2},
        {"flick at the end: stays", -80, 3, 2},
        {"flick back", 80, 3, 1},
    };
    for (const Case& c : cases) {
        int before = s.snap->currentPanel();
        dragAndHold(world, {270, 480}, {270 + c.dx, 480}, c.frames);
        if (c.frames > 10) world.frames(10, kFrame);  // held still: no speed left
        // The two 300 px drags pass the halfway mark and so can show the difference: nearestPanel
        // follows the content during the drag, currentPanel changes on release.
        if (c.dx < -200 || c.dx > 200) {
            EXPECT_NE(s.snap->nearestPanel(), before) << c.what << ": nearest follows the drag";
            EXPECT_EQ(s.snap->currentPanel(), before) << c.what << ": current waits for the release";
        }
        releaseFinger(world);
        s.settle();
        EXPECT_EQ(s.snap->currentPanel(), c.want) << c.what;
        EXPECT_EQ(s.snap->nearestPanel(), c.want) << c.what;
        EXPECT_EQ(s.x(), -540.0f * c.want) << c.what << ": at rest exactly on the panel";
        EXPECT_FALSE(s.snap->isSnapping()) << c.what;
        EXPECT_EQ(s.dotsOn()[static_cast<size_t>(c.want)], true) << c.what;
    }
    // Seven cases give five entries, because the short drag back to 1 and the flick at the end
    // leave the panel unchanged and report nothing.
    EXPECT_EQ(s.changes, (std::vector<int>{1, 0, 1, 2, 1}));
}

TEST_F(ScrollTest, GoToPanelClampsAnimatesAndDotsFollow) {
    SnapList s(world);
    // There is no panel 7, so the call goes to the last one. currentPanel changes at once, while
    // the content needs frames to travel to -1080.
    s.snap->goToPanel(7);
    EXPECT_EQ(s.snap->currentPanel(), 2);
    world.frame(kFrame);
    EXPECT_GT(s.x(), -1080) << "moving, not there yet";
    EXPECT_LT(s.x(), 0);
    s.settle();
    EXPECT_EQ(s.x(), -1080);
    EXPECT_EQ(s.dotsOn(), (std::vector<bool>{false, false, true}));
    // No frame runs between these calls, so each steps from the current index and not from where
    // the content is: 2, 1, 0, and the third stays at 0. It adds nothing to changes, which reads
    // 2, 1, 0, 1 after next().
    s.snap->previous();
    s.snap->previous();
    s.snap->previous();
    EXPECT_EQ(s.snap->currentPanel(), 0);
    s.snap->next();
    s.settle();
    EXPECT_EQ(s.x(), -540);
    EXPECT_EQ(s.changes, (std::vector<int>{2, 1, 0, 1}));

    // A press on a dot goes to its panel.
    clickAt(world, screenCenterOf(*s.dots->child(2)));
    EXPECT_EQ(s.snap->currentPanel(), 2);
    s.settle();
    EXPECT_EQ(s.dotsOn(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(s.x(), -1080);
}

TEST_F(ScrollTest, AddingAndRemovingPanelsKeepsTheShownPanel) {
    SnapList s(world);
    s.snap->jumpToPanel(1);
    Object* shown = s.snap->panel(1);
    s.changes.clear();

    Object& extra = world.createObject("Extra");
    extra.addComponent<Image>();
    // Inserting in front of the shown panel pushes it from index 1 to 2. The index and the
    // content's position move together, -540 to -1080 with no frame in between, so the viewer sees
    // no jump.
    s.snap->addPanel(extra, 0);
    EXPECT_EQ(s.snap->panelCount(), 4);
    EXPECT_EQ(s.snap->panel(0), &extra);
    EXPECT_EQ(s.snap->currentPanel(), 2);
    EXPECT_EQ(s.snap->panel(2), shown);
    EXPECT_EQ(s.x(), -1080) << "still showing the same panel";
    EXPECT_EQ(extra.parent(), &s.content->object());

    s.snap->addPanel(world.createObject("Last"), 99);  // clamped to the end
    EXPECT_EQ(s.snap->panel(4)->name, "Last");
    EXPECT_EQ(s.snap->currentPanel(), 2);

    s.snap->removePanel(0);
    EXPECT_EQ(s.snap->currentPanel(), 1);
    EXPECT_EQ(s.snap->panel(1), shown);
    EXPECT_FALSE(extra.activeSelf()) << "out of view at once";
    s.snap->removePanel(1);  // the shown one: its successor takes its place
    EXPECT_EQ(s.snap->currentPanel(), 1);
    EXPECT_EQ(s.snap->panel(1)->name, "Panel2");
    s.snap->removePanel(3);
    s.snap->removePanel(-1);
    EXPECT_EQ(s.snap->panelCount(), 3);
    s.snap->removePanel(2);
    s.snap->removePanel(1);
    EXPECT_EQ(s.snap->currentPanel(), 0);
    s.snap->removePanel(0);
    EXPECT_EQ(s.snap->panelCount(), 0);
    s.snap->goToPanel(3);  // an empty list takes it calmly
    s.settle(5);
    EXPECT_EQ(s.snap->currentPanel(), 0);
    // Told when the index moves, and when another panel takes the shown one's place.
    EXPECT_EQ(s.changes, (std::vector<int>{2, 1, 1, 0, 0}));
}

TEST_F(ScrollTest, ASnapListFromContent) {
    Content content;
    std::vector<std::string> errors;
    // Components refer to each other by path, and some paths point ahead: List names Canvas/Dots
    // before Dots is described. Dot1 and Dot2 are set off and Dot0 is not, while startingPanel is
    // 1, so the checks below show that the list moves the lit dot to match its panel.
    ASSERT_TRUE(content.loadText("shop.json", R"({"name": "shop", "objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "List", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0.3], "anchorMax": [1, 0.8], "sizeDelta": [0, 0]},
            {"type": "Image", "color": [0, 0, 0, 0.2]},
            {"type": "ScrollRect", "content": "Canvas/List/Content", "vertical": false, "decelerationRate": 0.135},
            {"type": "ScrollSnap", "pageIndicator": "Canvas/Dots", "startingPanel": 1}],
         "children": [
          {"name": "Content", "components": [{"type": "RectTransform"}], "children": [
            {"name": "Alpha", "components": [{"type": "RectTransform", "sizeDelta": [300, 300]}, {"type": "Image"}]},
            {"name": "Beta", "components": [{"type": "RectTransform", "sizeDelta": [300, 300]}, {"type": "Image"}]},
            {"name": "Gamma", "components": [{"type": "RectTransform", "sizeDelta": [300, 300]}, {"type": "Image"}]}]}]},
        {"name": "Next", "components": [
            {"type": "RectTransform", "anchorMin": [1, 0], "anchorMax": [1, 0], "anchoredPosition": [-80, 80]},
            {"type": "Image"},
            {"type": "Button", "onClick": [{"target": "Canvas/List", "component": "ScrollSnap", "method": "NextScreen"}]}]},
        {"name": "Dots", "components": [
            {"type": "RectTransform", "anchorMin": [0.5, 0.2], "anchorMax": [0.5, 0.2], "sizeDelta": [180, 40]},
            {"type": "ToggleGroup"}],
         "children": [
          {"name": "Dot0", "components": [{"type": "RectTransform", "anchoredPosition": [-60, 0], "sizeDelta": [40, 40]},
            {"type": "Image"}, {"type": "Toggle", "group": "Canvas/Dots", "graphic": "Canvas/Dots/Dot0/On"}],
           "children": [{"name": "On", "components": [{"type": "RectTransform", "sizeDelta": [20, 20]}, {"type": "Image"}]}]},
          {"name": "Dot1", "components": [{"type": "RectTransform", "anchoredPosition": [0, 0], "sizeDelta": [40, 40]},
            {"type": "Image"}, {"type": "Toggle", "group": "Canvas/Dots", "isOn": false}]},
          {"name": "Dot2", "components": [{"type": "RectTransform", "anchoredPosition": [60, 0], "sizeDelta": [40, 40]},
            {"type": "Image"}, {"type": "Toggle", "group": "Canvas/Dots", "isOn": false}]}]}]}]})",
                                 errors));
    // The message is built only on failure and reads errors.front(), so it counts on install
    // having added an error whenever it returns false.
    ASSERT_TRUE(content.install(world, errors)) << errors.front();
    world.loadScene("shop");
    world.frames(2, kFrame);
    auto* snap = findWidget<ScrollSnap>(world, "Canvas/List");
    ASSERT_NE(snap, nullptr);
    EXPECT_EQ(snap->panelCount(), 3);
    EXPECT_EQ(snap->currentPanel(), 1);
    EXPECT_EQ(findWidget<Toggle>(world, "Canvas/Dots/Dot1")->isOn, true);
    EXPECT_EQ(findWidget<Toggle>(world, "Canvas/Dots/Dot0")->isOn, false);
    EXPECT_FALSE(findPath(world, "Canvas/Dots/Dot0/On")->activeSelf());
    EXPECT_TRUE(clickAt(world, screenCenterOf(*findPath(world, "Canvas/Next"))));
    EXPECT_EQ(snap->currentPanel(), 2);
    EXPECT_EQ(snap->panel(snap->currentPanel())->name, "Gamma");
    world.frames(120, kFrame);
    EXPECT_EQ(findWidget<Toggle>(world, "Canvas/Dots/Dot2")->isOn, true);
}

TEST_F(ScrollTest, AListWithoutItsViewOrPanelsStaysCalm) {
    Object& bare = world.createObject("Bare");
    // A ScrollSnap with no ScrollRect beside it has no content for its panels, so the calls below
    // must leave the count and the index at 0.
    auto& snap = bare.addComponent<ScrollSnap>();
    world.frame(kFrame);
    EXPECT_EQ(snap.panelCount(), 0);
    EXPECT_EQ(snap.panel(0), nullptr);
    snap.goToPanel(2);
    snap.next();
    Object& p = world.createObject("Panel");
    snap.addPanel(p, 0);  // no content to put it in: refused
    snap.removePanel(0);
    world.frames(10, kFrame);
    EXPECT_EQ(snap.panelCount(), 0);
    EXPECT_EQ(snap.currentPanel(), 0);
    EXPECT_EQ(p.parent(), nullptr);

    // A view whose content is gone: drags and frames do nothing.
    View v(world, {1620, 960});
    world.destroy(v.content->object());
    world.frame(kFrame);
    dragFrom(world, {400, 480}, {100, 480}, 10);
    EXPECT_EQ(v.scroll->horizontalNormalizedPosition(), 0);
}
