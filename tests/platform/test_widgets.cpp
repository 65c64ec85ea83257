// Widgets: rectangle layout on scaled canvases, hit testing in canvas and hierarchy
// order, buttons, groups that fade and block, toggles, sliders and text inputs.
#include <gtest/gtest.h>

#include "platform/content.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "platform/widgets/button.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/canvas_group.h"
#include "platform/widgets/image.h"
#include "platform/widgets/input_field.h"
#include "platform/widgets/pointer.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/scroll_rect.h"
#include "platform/widgets/slider.h"
#include "platform/widgets/toggle.h"

using namespace engine;

namespace {

// Ui holds references, so the World passed in must outlive it. The helpers parent to `canvas`
// unless told otherwise, and each Ui adds another root named "Canvas", so a test may stack two of
// them in one world.
struct Ui {
    World& world;
    Object& canvas;
    explicit Ui(World& w, int sortingOrder = 0) : world(w), canvas(w.createObject("Canvas")) {
        canvas.addComponent<Canvas>().sortingOrder = sortingOrder;
    }
    // A widget at a rect given by anchors, pivot, offset and size under `parent`.
    RectTransform& rect(const char* name, Object* parent, Vec2 aMin, Vec2 aMax, Vec2 pivot, Vec2 pos, Vec2 size) {
        // A null `parent` means the canvas itself, so a widget is never created as a root by
        // accident.
        Object& o = world.createObject(name, parent ? parent : &canvas);
        auto& rt = o.addComponent<RectTransform>();
        rt.anchorMin = aMin;
        rt.anchorMax = aMax;
        rt.pivot = pivot;
        rt.anchoredPosition = pos;
        rt.sizeDelta = size;
        return rt;
    }
    // Both anchors sit at the parent's lower left corner and the pivot is the middle, so `center`
    // is measured from that corner. On the unscaled 540 x 960 canvas it is also the screen point
    // to click. The Image is what touches hit. The listener keeps the `clicks` pointer, so the
    // counter must live as long as clicks can arrive.
    Button& button(const char* name, Object* parent, Vec2 center, Vec2 size, int* clicks) {
        RectTransform& rt = rect(name, parent, {0, 0}, {0, 0}, {0.5f, 0.5f}, center, size);
        rt.object().addComponent<Image>();
        auto& b = rt.object().addComponent<Button>();
        if (clicks) b.onClick.addListener([clicks] { ++*clicks; });
        return b;
    }
    // A toggle with a checkmark child; `heard` collects the values it reports.
    Toggle& toggle(const char* name, Vec2 center, std::vector<bool>* heard, ToggleGroup* group = nullptr) {
        RectTransform& rt = rect(name, nullptr, {0, 0}, {0, 0}, {0.5f, 0.5f}, center, {80, 80});
        rt.object().addComponent<Image>();
        Object& check = world.createObject("Checkmark", &rt.object());
        // The checkmark fills the toggle's rect but is only switched on and off as `graphic`;
        // tests read its active flag to see what the toggle shows.
        check.addComponent<RectTransform>().stretchToParent();
        auto& t = rt.object().addComponent<Toggle>();
        t.graphic = &check;
        // The group is joined before the listener is attached, so a toggle that gives way on
        // joining does not report it in `heard`. AToggleGroupKeepsExactlyOneOn relies on this when
        // it expects B's list to be empty.
        if (group) t.setGroup(group);
        if (heard) t.valueListeners.add([heard](bool on) { heard->push_back(on); });
        return t;
    }
};

class WidgetsTest : public ::testing::Test {
protected:
    // State shared between worlds outlives each test's World, so it is reset here to keep one
    // test's leftovers out of the next.
    void SetUp() override { resetSharedState(); }
    World world;
};

// Compares with a small tolerance because scaled canvases give fractional sizes that do not come
// out exact in float. `what` tells the cases apart when one helper call serves many.
void expectRect(Rect got, Rect want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
    EXPECT_NEAR(got.width, want.width, 1e-3f) << what;
    EXPECT_NEAR(got.height, want.height, 1e-3f) << what;
}

}  // namespace

TEST_F(WidgetsTest, AnchorsPlaceRectanglesOnCanvasesOfAnySize) {
    // The 1080 x 1440 case traced: the fits are 1080 / 540 = 2 across and 1440 / 960 = 1.5 down.
    // Halfway between them in log space is sqrt(2 * 1.5) = sqrt(3), about 1.732, which leaves a
    // canvas of roughly 623.5 x 831.4.
    struct Case {
        int w, h;
        Vec2 canvas;  // canvas pixels after the scaler (match 0.5 in log space)
    };
    // 1080 x 1920 is the reference doubled; 1080 x 1440 is wider: both fits blend.
    for (Case c : {Case{540, 960, {540, 960}}, Case{1080, 1920, {540, 960}},
                   Case{1080, 1440, {1080 / std::sqrt(3.0f), 1440 / std::sqrt(3.0f)}}}) {
        WorldConfig config;
        config.screenWidth = c.w;
        config.screenHeight = c.h;
        // Each case needs its own World because the screen size is part of its configuration; the
        // fixture's world is not used here.
        World w(std::move(config));
        Ui ui(w);
        std::string at = std::to_string(c.w) + "x" + std::to_string(c.h);
        EXPECT_NEAR(ui.canvas.getComponent<Canvas>()->size().x, c.canvas.x, 1e-2f) << at;
        // With anchors at opposite corners the size is relative to the parent: -20 and -40 make
        // the rect that much smaller, and the centred pivot splits the loss into margins of 10
        // left and right and 20 top and bottom.
        auto& stretch = ui.rect("Stretch", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40});
        // Anchor and pivot are both the top right corner, so the offset moves that corner: the
        // right edge lies at width - 10 and the left edge 100 further in, at width - 110.
        // Vertically it is height - 10 - 50.
        auto& corner = ui.rect("Corner", nullptr, {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50});
        // The pivot lands 30 above the middle and the rect reaches 40 below it, hence the expected
        // bottom edge at half the height minus 10.
        auto& centre = ui.rect("Centre", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 30}, {200, 80});
        // Anchors are fractions of the parent rect, not of the canvas: this one takes the left
        // half of `stretch` and starts at its corner (10, 20).
        auto& inner = ui.rect("Inner", &stretch.object(), {0, 0}, {0.5f, 1}, {0, 0}, {0, 0}, {0, 0});
        expectRect(stretch.rect(), {10, 20, c.canvas.x - 20, c.canvas.y - 40}, at + " stretch");
        expectRect(corner.rect(), {c.canvas.x - 110, c.canvas.y - 60, 100, 50}, at + " corner");
        expectRect(centre.rect(), {c.canvas.x / 2 - 100, c.canvas.y / 2 - 10, 200, 80}, at + " centre");
        expectRect(inner.rect(), {10, 20, (c.canvas.x - 20) / 2, c.canvas.y - 40}, at + " inner");
        // Screen pixels per canvas unit, 2 for 1080 x 1920. One factor serves both axes because
        // the scaler keeps the aspect.
        float f = c.w / c.canvas.x;
        expectRect(corner.screenRect(), {(c.canvas.x - 110) * f, (c.canvas.y - 60) * f, 100 * f, 50 * f}, at + " px");
    }
}

TEST_F(WidgetsTest, ScaleWorksAboutThePivotAndCarriesToChildren) {
    Ui ui(world);
    auto& panel = ui.rect("Panel", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100});
    auto& child = ui.rect("Child", &panel.object(), {0, 0}, {0, 0}, {0, 0}, {0, 0}, {20, 20});
    // Scaling by 2 leaves the centre at (270, 480), so the 200 x 100 panel grows from corner (170,
    // 430) to corner (70, 380). rect() keeps the unscaled layout; canvasRect() includes the scale,
    // and the child at the panel's corner grows from 20 to 40 with it.
    panel.object().setLocalScale({2, 2, 1});
    expectRect(panel.rect(), {170, 430, 200, 100}, "layout is before scale");
    expectRect(panel.canvasRect(), {70, 380, 400, 200}, "scaled about the centre");
    expectRect(child.canvasRect(), {70, 380, 40, 40}, "child follows");
}

TEST_F(WidgetsTest, AClickReachesOnlyTheTopmostButton) {
    // Two canvases in one world, both named "Canvas", differing only in sorting order. The widgets
    // on `low` are clicked first, before `high` holds anything that could cover them.
    Ui low(world, 0), high(world, 5);
    int below = 0, above = 0, sibling = 0, onTopCanvas = 0;
    low.button("Below", nullptr, {270, 480}, {200, 200}, &below);
    low.button("Above", nullptr, {270, 480}, {100, 100}, &above);  // later sibling: on top
    EXPECT_TRUE(clickAt(world, {270, 480}));
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 0);
    // The big button spans x 170 to 370 and the small one 220 to 320, so x = 190 misses the upper
    // button and falls to the lower one.
    EXPECT_TRUE(clickAt(world, {190, 480}));  // only the big one there
    EXPECT_EQ(below, 1);

    // A button's label (a child without a handler) passes the click up to it.
    Button& withLabel = low.button("Labelled", nullptr, {100, 100}, {80, 40}, &sibling);
    Object& label = world.createObject("Label", &withLabel.object());
    label.addComponent<RectTransform>().stretchToParent();
    // The label has an Image of its own and covers the button, so the touch lands on the label
    // first and has to travel up to the parent's handler.
    label.addComponent<Image>();
    EXPECT_TRUE(clickAt(world, {100, 100}));
    EXPECT_EQ(sibling, 1);

    // A canvas with a higher sorting order covers everything on the lower one.
    high.button("Overlay", nullptr, {270, 480}, {540, 960}, &onTopCanvas);
    EXPECT_TRUE(clickAt(world, {270, 480}));
    EXPECT_EQ(onTopCanvas, 1);
    EXPECT_EQ(above, 1);
    // Both roots are called "Canvas", yet the path must find the child on the one that holds it. A
    // path with no match gives null.
    EXPECT_EQ(findButton(world, "Canvas/Labelled"), &withLabel);
    EXPECT_EQ(findButton(world, "Canvas/Nope"), nullptr);
}

TEST_F(WidgetsTest, HiddenDisabledAndBlockedTargetsAreSkipped) {
    Ui ui(world);
    int under = 0, over = 0;
    ui.button("Under", nullptr, {270, 480}, {200, 200}, &under);
    Button& top = ui.button("Over", nullptr, {270, 480}, {200, 200}, &over);
    // The group sits on the button's own object, so its settings have to count for that object and
    // not just for its children.
    auto& group = top.object().addComponent<CanvasGroup>();

    struct Case {
        const char* what;
        bool blocks, groupInteractable, buttonInteractable, active, imageOn;
        int over, under;  // clicks each gets
    };
    // Two outcomes must stay apart. A target that is merely not interactable still swallows the
    // touch, so neither button counts (0, 0). One that is hidden, has no enabled image or whose
    // group does not block is passed over, and the button beneath gets the click (0, 1).
    const Case cases[] = {
        {"plain", true, true, true, true, true, 1, 0},
        {"group lets touches through", false, true, true, true, true, 0, 1},
        {"group not interactable: blocks but no click", true, false, true, true, true, 0, 0},
        {"button not interactable", true, true, false, true, true, 0, 0},
        {"hidden", true, true, true, false, true, 0, 1},
        {"image off", true, true, true, true, false, 0, 1},
    };
    for (const Case& c : cases) {
        // Counters are zeroed and all five switches written on each pass, so no case depends on
        // what the one before it left behind.
        over = under = 0;
        group.blocksRaycasts = c.blocks;
        group.interactable = c.groupInteractable;
        top.interactable = c.buttonInteractable;
        top.object().setActive(c.active);
        top.getComponent<Image>()->setEnabled(c.imageOn);
        clickAt(world, {270, 480});
        EXPECT_EQ(over, c.over) << c.what;
        EXPECT_EQ(under, c.under) << c.what;
    }
}

TEST_F(WidgetsTest, FingersClickOnReleaseOverTheSameButton) {
    Ui ui(world);
    int clicks = 0;
    Button& b = ui.button("Play", nullptr, {270, 480}, {200, 100}, &clicks);
    Input& in = world.input();
    // Finger events are only recorded here; the widgets react when the next frame runs, which is
    // why each step of the gesture is followed by a frame.
    in.fingerDown(0, {270, 480});
    world.frame(1.0 / 60);
    // A second frame with the finger still down shows that the press is held and that holding does
    // not click.
    world.frame(1.0 / 60);
    EXPECT_TRUE(b.isPressed());
    EXPECT_EQ(b.getComponent<Image>()->tint, b.pressedColor);
    EXPECT_EQ(clicks, 0);
    in.fingerUp(0);
    world.frame(1.0 / 60);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(b.isPressed());
    // The pressed state is already gone in the frame of the release, but the tint is compared only
    // after one more frame.
    world.frame(1.0 / 60);
    EXPECT_EQ(b.getComponent<Image>()->tint, b.normalColor);

    // Slid off before lifting: no click.
    in.fingerDown(0, {270, 480});
    world.frame(1.0 / 60);
    // The button covers y 430 to 530, so y = 900 is well outside when the finger lifts.
    in.fingerMove(0, {270, 900});
    world.frame(1.0 / 60);
    in.fingerUp(0);
    world.frame(1.0 / 60);
    EXPECT_EQ(clicks, 1);

    b.interactable = false;
    world.frame(1.0 / 60);
    EXPECT_EQ(b.getComponent<Image>()->tint, b.disabledColor);
    // Calling press() from code obeys `interactable` just as a finger does, so the count stays at
    // 1.
    b.press();
    EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetsTest, GroupsFadeWhatIsDrawnBelowThem) {
    Ui ui(world);
    auto& panel = ui.rect("Panel", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // The panel has no graphic of its own, so it adds no draw item; it only multiplies the alpha
    // of what lies beneath it.
    panel.object().addComponent<CanvasGroup>().alpha = 0.5f;
    auto& icon = ui.rect("Icon", &panel.object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10});
    icon.object().addComponent<Image>().color = {1, 1, 1, 0.8f};
    auto& label = ui.rect("Label", &panel.object(), {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 40});
    label.object().addComponent<Text>().text = "Score";
    DrawList list;
    buildDrawList(world, list);
    // Items come in hierarchy order, icon then label. The icon's alpha is its own 0.8 times the
    // group's 0.5, or 0.4; the label starts at 1 and ends at 0.5.
    ASSERT_EQ(list.items.size(), 2u);
    EXPECT_EQ(list.items[0].kind, DrawKind::Image);
    EXPECT_NEAR(list.items[0].color.a, 0.4f, 1e-6f);
    EXPECT_EQ(list.items[1].kind, DrawKind::UIText);
    EXPECT_NEAR(list.items[1].color.a, 0.5f, 1e-6f);
    EXPECT_TRUE(label.getComponent<Text>()->isScreenSpace());
}

TEST_F(WidgetsTest, WidgetsComeFromContentWithTheirCalls) {
    Content content;
    std::vector<std::string> errors;
    // The scene wires widgets to each other by path. Music's change event has two calls: a dynamic
    // one that hands on the new state, and one with the fixed argument false. The slider's value
    // of 99 lies outside its range of 10 to 30 on purpose.
    ASSERT_TRUE(content.loadText("menu.json", R"({"name": "menu", "objects": [
        {"name": "Canvas", "components": [{"type": "Canvas", "sortingOrder": 2}], "children": [
          {"name": "Play", "components": [
            {"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0],
             "anchoredPosition": [0, 40], "sizeDelta": [300, 90]},
            {"type": "Image", "sprite": "square", "color": "#336699"},
            {"type": "Button", "onClick": [{"target": "Canvas/Play", "component": "Button", "method": "press"}],
             "pressedColor": [0.5, 0.5, 0.5]}]},
          {"name": "Music", "components": [
            {"type": "RectTransform", "anchoredPosition": [0, 200], "sizeDelta": [80, 80]},
            {"type": "Image"},
            {"type": "Toggle", "isOn": false, "graphic": "Canvas/Music/Check",
             "onValueChanged": [{"target": "Canvas/Vibration", "component": "Toggle", "method": "setIsOn", "dynamic": true},
                                {"target": "Canvas/Play", "component": "Button", "method": "setInteractable", "arg": false}]}],
           "children": [{"name": "Check", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]},
          {"name": "Vibration", "components": [{"type": "RectTransform"}, {"type": "Toggle", "isOn": false}]},
          {"name": "Sensitivity", "components": [
            {"type": "RectTransform", "sizeDelta": [400, 40]},
            {"type": "Slider", "minValue": 10, "maxValue": 30, "wholeNumbers": true, "value": 99,
             "handleRect": "Canvas/Sensitivity/Handle"}],
           "children": [{"name": "Handle", "components": [{"type": "RectTransform", "sizeDelta": [30, 0]}, {"type": "Image"}]}]}]}]})",
                                 errors));
    // The streamed message is evaluated only when the assertion fails, so errors.front() is not
    // touched on an empty list after a successful install.
    ASSERT_TRUE(content.install(world, errors)) << errors.front();
    world.loadScene("menu");
    world.frame(1.0 / 60);
    Button* play = findButton(world, "Canvas/Play");
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->pressedColor, (Color{0.5f, 0.5f, 0.5f, 1}));
    // The anchor is the middle of the bottom edge, x = 270. Half of the 300 width goes to each
    // side of it, so the rect starts at 120, and y is the plain offset of 40.
    expectRect(play->getComponent<RectTransform>()->rect(), {120, 40, 300, 90}, "play");
    int clicks = 0;
    // The content points this button's onClick at its own press(), so those calls are dropped and
    // replaced with a counter before anything clicks it.
    play->onClick.calls.clear();
    play->onClick.addListener([&] { ++clicks; });
    EXPECT_TRUE(clickAt(world, screenCenterOf(play->object())));
    EXPECT_EQ(clicks, 1);

    auto* music = findWidget<Toggle>(world, "Canvas/Music");
    auto* vibration = findWidget<Toggle>(world, "Canvas/Vibration");
    ASSERT_TRUE(music && vibration);
    // `isOn` is false in the content, so the check must already be hidden without any click.
    EXPECT_FALSE(findPath(world, "Canvas/Music/Check")->activeSelf());
    music->setIsOn(true);  // passes its state on; locks the button
    EXPECT_TRUE(vibration->isOn);
    EXPECT_TRUE(findPath(world, "Canvas/Music/Check")->activeSelf());
    // Music's second call has set Play to not interactable, so this click must leave the count at
    // 1.
    clickAt(world, screenCenterOf(play->object()));
    EXPECT_EQ(clicks, 1);
    auto* slider = findWidget<Slider>(world, "Canvas/Sensitivity");
    EXPECT_EQ(slider->value, 30) << "the setting is clamped too";
    // The value sits at the maximum, (30 - 10) / (30 - 10) = 1, so the handle is anchored at the
    // far end of the track.
    EXPECT_FLOAT_EQ(slider->handleRect->anchorMin.x, 1);
}

TEST_F(WidgetsTest, AToggleClickFlipsItAndReportsTheNewStateOnce) {
    Ui ui(world);
    std::vector<bool> heard;
    Toggle& t = ui.toggle("Music", {270, 480}, &heard);
    Object& check = *t.graphic.get();
    int plain = 0;
    // The toggle has two ways to report: valueListeners receive the new state, while
    // onValueChanged listeners only learn that something changed. Both must fire once per change.
    t.onValueChanged.addListener([&] { ++plain; });
    ASSERT_TRUE(t.isOn);  // on unless content says otherwise

    EXPECT_TRUE(clickAt(world, {270, 480}));
    EXPECT_FALSE(t.isOn);
    EXPECT_FALSE(check.activeSelf());
    EXPECT_EQ(heard, std::vector<bool>{false});
    EXPECT_EQ(plain, 1);
    clickAt(world, {270, 480});
    // The extra parentheses keep the comma inside the braces from being read as a separator
    // between macro arguments.
    EXPECT_EQ(heard, (std::vector<bool>{false, true}));
    EXPECT_TRUE(check.activeSelf());

    // From code: a change fires, no change or the quiet setter does not.
    t.setIsOn(true);
    t.setIsOnWithoutNotify(false);
    EXPECT_FALSE(t.isOn);
    EXPECT_FALSE(check.activeSelf());
    EXPECT_EQ(heard.size(), 2u);
    // The quiet setter really turned the toggle off, so this is a change again and adds the third
    // entry. `plain` also ends at 3: two clicks and this call.
    t.setIsOn(true);
    EXPECT_EQ(heard, (std::vector<bool>{false, true, true}));

    // Not interactable: clicks do nothing; it shows its disabled tint.
    t.setInteractable(false);
    clickAt(world, {270, 480});
    EXPECT_TRUE(t.isOn);
    EXPECT_EQ(t.getComponent<Image>()->tint, t.disabledColor);
    EXPECT_EQ(plain, 3);
}

TEST_F(WidgetsTest, AToggleGroupKeepsExactlyOneOn) {
    Ui ui(world);
    // The group is an ordinary component on the canvas; toggles belong to it because of
    // setGroup(), not because of where they sit.
    auto& group = ui.canvas.addComponent<ToggleGroup>();
    std::vector<bool> a, b, c;
    Toggle& ta = ui.toggle("A", {100, 100}, &a, &group);
    Toggle& tb = ui.toggle("B", {200, 100}, &b, &group);
    Toggle& tc = ui.toggle("C", {300, 100}, &c, &group);
    auto onNow = [&] { return std::vector<bool>{ta.isOn, tb.isOn, tc.isOn}; };
    // Toggles start on, so A takes the place, and B and C are switched off as they join.
    EXPECT_EQ(onNow(), (std::vector<bool>{true, false, false})) << "later ones give way on joining";

    clickAt(world, {300, 100});
    EXPECT_EQ(onNow(), (std::vector<bool>{false, false, true}));
    // Clicking C switches A off through the group, and A reports that like any other change. B was
    // off already, so it hears nothing.
    EXPECT_EQ(a, std::vector<bool>{false});
    EXPECT_EQ(c, std::vector<bool>{true});
    EXPECT_TRUE(b.empty());

    clickAt(world, {300, 100});  // the one on cannot be clicked off
    EXPECT_EQ(onNow(), (std::vector<bool>{false, false, true}));
    // With switching off allowed, the same click that was refused above now leaves the group with
    // none on.
    group.allowSwitchOff = true;
    clickAt(world, {300, 100});
    EXPECT_EQ(onNow(), (std::vector<bool>{false, false, false}));

    tb.setIsOn(true);
    // Turning A on from code pushes B out just as a click would, so the rule does not depend on
    // touches.
    ta.setIsOn(true);
    EXPECT_EQ(onNow(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(group.firstActiveToggle(), &ta);
    group.setAllTogglesOff();
    EXPECT_FALSE(group.anyTogglesOn());
}

TEST_F(WidgetsTest, SliderValuesAreClampedAndRounded) {
    Ui ui(world);
    RectTransform& rt = ui.rect("Slider", nullptr, {0, 0}, {0, 0}, {0, 0}, {70, 100}, {400, 40});
    auto& s = rt.object().addComponent<Slider>();
    std::vector<float> heard;
    s.valueListeners.add([&](float v) { heard.push_back(v); });
    struct Case {
        float min, max;
        bool whole;
        float set, want;
    };
    // Each row gives the range, rounding, input and expected result: with whole numbers 20.4 goes
    // to 20 and 20.6 to 21, and 99 stops at 30. NaN compares false with everything, so an ordinary
    // clamp could let it through; it must end at 0 here.
    const Case cases[] = {
        {0, 1, false, 0.25f, 0.25f}, {0, 1, false, 3, 1},     {0, 1, false, -2, 0},
        {10, 30, true, 20.4f, 20},   {10, 30, true, 20.6f, 21}, {10, 30, true, 99, 30},
        {0, 1, false, std::nanf(""), 0},
    };
    for (const Case& c : cases) {
        s.minValue = c.min;
        s.maxValue = c.max;
        s.wholeNumbers = c.whole;
        s.setValue(c.set);
        EXPECT_EQ(s.value, c.want) << c.set << " in " << c.min << ".." << c.max;
    }
    // Only changes are reported.
    s.minValue = 10;
    s.maxValue = 30;
    s.setValue(30);
    // Setting the value to 30 may itself have been a change, so the list is emptied before the
    // calls that must stay silent.
    heard.clear();
    s.setValue(30);
    // The quiet setter moves the value without reporting it. The next call is a change from 12 to
    // 13, and only that one is heard.
    s.setValueWithoutNotify(12);
    EXPECT_EQ(s.value, 12);
    EXPECT_TRUE(heard.empty());
    s.setValue(13);
    EXPECT_EQ(heard, std::vector<float>{13});
}

TEST_F(WidgetsTest, DraggingASliderSetsItsValueAndItsFillAndHandle) {
    Ui ui(world);
    // A track 400 px wide from x = 70 to 470, fill and handle inside it.
    RectTransform& rt = ui.rect("Slider", nullptr, {0, 0}, {0, 0}, {0, 0.5f}, {70, 480}, {400, 40});
    rt.object().addComponent<Image>();
    // Fill and handle get their place through anchors: the slider moves the fill's right anchor
    // and both horizontal anchors of the handle, so the zero and 30 px sizes here stay as they
    // are.
    auto& fill = ui.rect("Fill", &rt.object(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto& handle = ui.rect("Handle", &rt.object(), {0, 0}, {0, 1}, {0.5f, 0.5f}, {0, 0}, {30, 0});
    handle.object().addComponent<Image>();
    auto& s = rt.object().addComponent<Slider>();
    s.fillRect = &fill;
    s.handleRect = &handle;
    s.minValue = 10;
    s.maxValue = 30;
    s.wholeNumbers = true;
    s.setValue(10);
    int events = 0;
    s.onValueChanged.addListener([&] { ++events; });

    // (370 - 70) / 400 = 0.75 of the track, and 10 + 0.75 * 20 = 25. The finger stays down
    // afterwards so that the drag can go on below.
    dragAndHold(world, {70, 480}, {370, 480}, 10);  // three quarters along
    EXPECT_EQ(s.value, 25);
    EXPECT_FLOAT_EQ(fill.anchorMax.x, 0.75f);
    EXPECT_FLOAT_EQ(handle.anchorMin.x, 0.75f);
    EXPECT_FLOAT_EQ(handle.anchorMax.x, 0.75f);
    // The drag passes through several whole values on its way, each reported as it is reached. The
    // exact number depends on the steps, so only more than one is required.
    EXPECT_GT(events, 1);
    // Past the end it stops at the maximum, exactly.
    world.input().fingerMove(0, {900, 480});
    world.frame(1.0 / 60);
    releaseFinger(world);
    EXPECT_EQ(s.value, 30);
    EXPECT_FLOAT_EQ(fill.anchorMax.x, 1);
    // A press alone moves it too.
    clickAt(world, {70 + 100, 480});
    EXPECT_EQ(s.value, 15);

    s.interactable = false;
    // A drag over the full track would end at 30; the value staying at 15 shows that a slider that
    // is not interactable ignores it.
    dragFrom(world, {70, 480}, {470, 480}, 5);
    EXPECT_EQ(s.value, 15);
}

namespace {

// The pointers refer to objects owned by the world and are valid only while those exist. `changes`
// and `ends` stay empty until a test attaches listeners that fill them.
struct Field {
    InputField* field = nullptr;
    Text* label = nullptr;
    Object* placeholder = nullptr;
    std::vector<std::string> changes, ends;
};

// Builds a field covering x 120 to 420 and y 450 to 510. No listeners are attached here because
// the Field is returned by value; tests add them afterwards, capturing their own copy. A `limit`
// of 0 sets no limit.
Field makeField(Ui& ui, InputContentType type, int limit) {
    Field f;
    RectTransform& rt = ui.rect("Input", nullptr, {0, 0}, {0, 0}, {0.5f, 0.5f}, {270, 480}, {300, 60});
    rt.object().addComponent<Image>();
    Object& ph = ui.world.createObject("Placeholder", &rt.object());
    ph.addComponent<RectTransform>().stretchToParent();
    ph.addComponent<Text>().text = "Enter a number";
    Object& label = ui.world.createObject("Text", &rt.object());
    label.addComponent<RectTransform>().stretchToParent();
    f.label = &label.addComponent<Text>();
    f.placeholder = &ph;
    auto& in = rt.object().addComponent<InputField>();
    in.placeholder = &ph;
    in.contentType = type;
    in.characterLimit = limit;
    f.field = &in;
    return f;
}

}  // namespace

TEST_F(WidgetsTest, TextInputTakesTypingOnlyWhileFocusedAndFiltersIt) {
    Ui ui(world);
    Field f = makeField(ui, InputContentType::IntegerNumber, 4);
    InputField& in = *f.field;
    in.valueListeners.add([&](const std::string& s) { f.changes.push_back(s); });
    in.endEditListeners.add([&](const std::string& s) { f.ends.push_back(s); });
    Input& input = world.input();

    input.typeText("12");  // not focused: ignored
    // The frame uses up the unfocused typing. Had it been kept, the text after focusing would
    // begin with "1212" instead of "12".
    world.frame(1.0 / 60);
    EXPECT_EQ(in.text, "");
    EXPECT_TRUE(f.placeholder->activeSelf());

    clickAt(world, {270, 480});
    EXPECT_TRUE(in.isFocused());
    input.typeText("1a2-");  // digits only, a minus only in front
    world.frame(1.0 / 60);
    EXPECT_EQ(in.text, "12");
    EXPECT_FALSE(f.placeholder->activeSelf());
    // While the field is focused the label shows a caret bar after the text; `text` itself does
    // not contain it.
    EXPECT_EQ(f.label->text, "12|");
    input.typeText("3456");  // four at most
    // Typing and backspace fall in the same frame and apply in order: "12" plus "3456" is cut to
    // "1234", then the backspace leaves "123". Listeners hear one change for the frame, not one
    // per key.
    input.typeBackspace();
    world.frame(1.0 / 60);
    EXPECT_EQ(in.text, "123");
    // Return ends the edit: focus goes, the caret disappears and the end listener gets the final
    // text.
    input.typeReturn();
    world.frame(1.0 / 60);
    EXPECT_FALSE(in.isFocused());
    EXPECT_EQ(f.label->text, "123");
    EXPECT_EQ(f.changes, (std::vector<std::string>{"12", "123"}));
    EXPECT_EQ(f.ends, std::vector<std::string>{"123"});

    // Code goes through the same filter; a press elsewhere ends an edit.
    in.setText("-7x7");
    EXPECT_EQ(in.text, "-77");
    clickAt(world, {270, 480});
    // The point (20, 20) is outside the field. The edit must end on the press itself, so the
    // checks come before the finger is lifted.
    input.fingerDown(0, {20, 20});
    world.frame(1.0 / 60);
    EXPECT_FALSE(in.isFocused());
    EXPECT_EQ(f.ends.size(), 2u);
    input.fingerUp(0);
    world.frame(1.0 / 60);
}

TEST_F(WidgetsTest, TextInputHearsAScriptedFingerAndKeyboard) {
    Ui ui(world);
    Field f = makeField(ui, InputContentType::Standard, 0);
    f.field->endEditListeners.add([&](const std::string& s) { f.ends.push_back(s); });
    TouchScript script;
    std::string error;
    // The first number on each script row is the frame it applies to. Down and up click the field
    // and focus it, then "add 12" loses its last character to the backspace, and the return
    // reports "add 1".
    ASSERT_TRUE(script.parse("0 down 270 480\n1 up\n3 type add 12\n4 backspace\n5 return\n", &error)) << error;
    for (long long frame = 0; frame <= 6; ++frame) {
        // Input goes in before the frame that should see it; swapping the two would delay each
        // event by one frame. The loop runs one frame past the last command.
        script.apply(frame, world.input());
        world.frame(1.0 / 60);
    }
    EXPECT_EQ(f.ends, std::vector<std::string>{"add 1"});
    // An unknown command makes the parse fail, and the message must say which row of the script it
    // was on.
    EXPECT_FALSE(script.parse("3 typo x\n", &error));
    EXPECT_NE(error.find("line 1"), std::string::npos);
}

// The front ends open the phone's keyboard (or the desktop's text input) exactly while a
// field is focused, and close it however the edit ends.
TEST_F(WidgetsTest, TextInputAsksForTypingExactlyWhileFocused) {
    using Wanted = Input::TextWanted;
    Ui ui(world);
    Field f = makeField(ui, InputContentType::IntegerNumber, 4);
    Input& input = world.input();
    const Wanted none{};
    // The second member is true for an IntegerNumber field and false for a Standard one; the third
    // repeats the field's character limit.
    const Wanted digits{true, true, 4};
    EXPECT_EQ(input.textWanted(), none);

    clickAt(world, {270, 480});  // ends with a return
    EXPECT_EQ(input.textWanted(), digits);
    input.typeReturn();
    world.frame(1.0 / 60);
    EXPECT_EQ(input.textWanted(), none);

    clickAt(world, {270, 480});  // ends with a press elsewhere
    input.fingerDown(0, {20, 20});
    world.frame(1.0 / 60);
    // The request is withdrawn on the press elsewhere, while the finger is still down.
    EXPECT_EQ(input.textWanted(), none);
    input.fingerUp(0);
    world.frame(1.0 / 60);

    // A second field focused in code takes the request over; the first one's end leaves it.
    Field g = makeField(ui, InputContentType::Standard, 0);
    f.field->activateInputField();
    g.field->activateInputField();
    EXPECT_EQ(input.textWanted(), (Wanted{true, false, 0}));
    // Only the field that holds the request may withdraw it. If ending `f` cleared it regardless,
    // the keyboard would close under `g`.
    f.field->deactivateInputField();
    EXPECT_EQ(input.textWanted(), (Wanted{true, false, 0}));

    // Switched off, or gone with its scene, while focused.
    g.field->object().setActive(false);
    EXPECT_EQ(input.textWanted(), none);
    f.field->activateInputField();
    world.destroy(f.field->object());
    world.frame(1.0 / 60);
    EXPECT_EQ(input.textWanted(), none);
}

TEST_F(WidgetsTest, TextInputLimitCountsCharactersNotBytes) {
    Ui ui(world);
    Field f = makeField(ui, InputContentType::Standard, 3);
    f.field->setText("h\xc3\xa9llo");  // "héllo"
    // The accented letter takes two bytes, so three characters are four bytes here. Counting bytes
    // would have cut the text one letter earlier.
    EXPECT_EQ(f.field->text, "h\xc3\xa9l");
    f.field->activateInputField();
    world.input().typeBackspace();
    // The second backspace has to take both bytes of the accented letter; removing one would leave
    // a broken character behind the "h".
    world.input().typeBackspace();
    world.frame(1.0 / 60);
    EXPECT_EQ(f.field->text, "h");
}

TEST_F(WidgetsTest, BadWidgetSettingsAreNamedWithTheirChoices) {
    struct Case {
        const char* component;
        const char* wants;  // in the message
    };
    const Case cases[] = {
        {R"({"type": "Slider", "direction": "Upwards"})", R"("LeftToRight", "RightToLeft", "BottomToTop" or "TopToBottom")"},
        {R"({"type": "ScrollRect", "movementType": 2})", "a scroll movement"},
        {R"({"type": "InputField", "contentType": "Decimal"})", R"("Standard" or "IntegerNumber", got "Decimal")"},
        {R"({"type": "Toggle", "group": "Nowhere"})", "Nowhere"},
    };
    for (const Case& c : cases) {
        Content content;
        std::vector<std::string> errors;
        // The component under test is spliced into an otherwise valid scene, as the second
        // component of "W", so the first error can only come from it.
        std::string scene = std::string(R"({"name": "bad", "objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
            "children": [{"name": "W", "components": [{"type": "RectTransform"}, )") + c.component + "]}]}]}";
        // A setting may be refused while loading or only when the scenes are checked, as with a
        // toggle group that does not exist. Either counts, and the check is skipped if loading
        // already failed.
        bool ok = content.loadText("bad.json", scene, errors) && content.checkScenes(world, errors);
        EXPECT_FALSE(ok) << c.component;
        ASSERT_FALSE(errors.empty()) << c.component;
        EXPECT_NE(errors.front().find("bad.json"), std::string::npos) << errors.front();
        EXPECT_NE(errors.front().find(c.wants), std::string::npos) << errors.front();
    }
}

TEST_F(WidgetsTest, TheScreenKnowsItsShapeAfterAResize) {
    Screen& s = world.screen();
    s.setSize(1920, 1080);
    // The orientation follows from which side is longer, and the resize also sets the safe area
    // back to the full screen.
    EXPECT_EQ(s.orientation, ScreenOrientation::LandscapeLeft);
    expectRect(s.safeArea, {0, 0, 1920, 1080}, "safe area after a resize");
    s.setSize(720, 1280);
    EXPECT_EQ(s.orientation, ScreenOrientation::Portrait);
    // Canvases follow at once: a 540-wide reference on a 720-wide screen.
    Ui ui(world);
    // 720 / 540 and 1280 / 960 are both 4/3, so the blend of the two fits does not affect the
    // result.
    EXPECT_NEAR(ui.canvas.getComponent<Canvas>()->scaleFactor(), 720.0f / 540, 1e-5f);
}

// A scroll view shows only what lies in its viewport: items straddling the edge carry the
// clip, items wholly outside are not drawn, a nested view clips to the part both share,
// and what is scrolled out of sight takes no touches.
TEST_F(WidgetsTest, AScrollViewClipsWhatItHoldsForTheEyeAndTheFinger) {
    Ui ui(world);
    const Vec2 c{0.5f, 0.5f};
    // The outer view: 200 x 100 pixels centred on the 540 x 960 screen.
    RectTransform& view = ui.rect("View", nullptr, c, c, c, {0, 0}, {200, 100});
    auto& scroll = view.object().addComponent<ScrollRect>();
    // The content is 600 wide and centred like the view, so it starts at x = 270 - 300 = -30. A
    // button at 300 inside it is centred at screen x 270, one at 400 at 370, right on the view's
    // edge, and one at 560 at 530, wholly outside.
    RectTransform& content = ui.rect("Content", &view.object(), c, c, c, {0, 0}, {600, 100});
    scroll.content = &content;
    int insideClicks = 0, outsideClicks = 0;
    ui.button("Inside", &content.object(), {300, 50}, {40, 40}, &insideClicks);
    ui.button("Straddling", &content.object(), {400, 50}, {40, 40}, nullptr);
    ui.button("Outside", &content.object(), {560, 50}, {40, 40}, &outsideClicks);
    // An inner view whose right half leaves the outer one.
    RectTransform& inner = ui.rect("Inner", &content.object(), c, c, c, {100, 0}, {100, 50});
    inner.object().addComponent<ScrollRect>();
    ui.rect("InInner", &inner.object(), c, c, c, {0, 0}, {100, 50}).object().addComponent<Image>();
    // Drawn after the scroll view but outside it, so it shows that the clip ends with the view's
    // own subtree.
    ui.rect("After", nullptr, c, c, c, {0, 300}, {40, 40}).object().addComponent<Image>();
    world.frame(1.0 / 60);

    DrawList list;
    buildDrawList(world, list);
    const Rect viewRect{170, 430, 200, 100};
    // Finds an item by the name of the object it came from; null means it was not drawn at all.
    // The pointers go into `list` and hold only while it is unchanged.
    auto itemOf = [&](const char* name) -> const DrawItem* {
        for (const DrawItem& d : list.items)
            if (d.source && d.source->object().name == name) return &d;
        return nullptr;
    };
    for (const char* name : {"Inside", "Straddling"}) {
        const DrawItem* d = itemOf(name);
        ASSERT_NE(d, nullptr) << name;
        EXPECT_TRUE(d->clipped) << name;
        expectRect(d->clip, viewRect, name);
    }
    EXPECT_EQ(itemOf("Outside"), nullptr);
    ASSERT_NE(itemOf("InInner"), nullptr);
    expectRect(itemOf("InInner")->clip, {320, 455, 50, 50}, "nested");
    ASSERT_NE(itemOf("After"), nullptr);
    EXPECT_FALSE(itemOf("After")->clipped);

    const Rect in = screenRectOf(*findPath(world, "Canvas/View/Content/Inside"));
    // The layout rect exists even for the button that is not drawn, so the click below lands
    // exactly where it would be.
    const Rect out = screenRectOf(*findPath(world, "Canvas/View/Content/Outside"));
    EXPECT_TRUE(clickAt(world, {in.x + in.width / 2, in.y + in.height / 2}));
    clickAt(world, {out.x + out.width / 2, out.y + out.height / 2});
    EXPECT_EQ(insideClicks, 1);
    EXPECT_EQ(outsideClicks, 0);
}
