// Widgets: rectangle layout on scaled canvases, hit testing in canvas and hierarchy
// order, buttons, groups that fade and block.
#include <gtest/gtest.h>

#include "platform/content.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "platform/widgets/button.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/canvas_group.h"
#include "platform/widgets/image.h"
#include "platform/widgets/pointer.h"
#include "platform/widgets/rect_transform.h"

using namespace engine;

namespace {

struct Ui {
    World& world;
    Object& canvas;
    explicit Ui(World& w, int sortingOrder = 0) : world(w), canvas(w.createObject("Canvas")) {
        canvas.addComponent<Canvas>().sortingOrder = sortingOrder;
    }
    // A widget at a rect given by anchors, pivot, offset and size under `parent`.
    RectTransform& rect(const char* name, Object* parent, Vec2 aMin, Vec2 aMax, Vec2 pivot, Vec2 pos, Vec2 size) {
        Object& o = world.createObject(name, parent ? parent : &canvas);
        auto& rt = o.addComponent<RectTransform>();
        rt.anchorMin = aMin;
        rt.anchorMax = aMax;
        rt.pivot = pivot;
        rt.anchoredPosition = pos;
        rt.sizeDelta = size;
        return rt;
    }
    Button& button(const char* name, Object* parent, Vec2 center, Vec2 size, int* clicks) {
        RectTransform& rt = rect(name, parent, {0, 0}, {0, 0}, {0.5f, 0.5f}, center, size);
        rt.object().addComponent<Image>();
        auto& b = rt.object().addComponent<Button>();
        if (clicks) b.onClick.addListener([clicks] { ++*clicks; });
        return b;
    }
};

class WidgetsTest : public ::testing::Test {
protected:
    void SetUp() override { resetSharedState(); }
    World world;
};

void expectRect(Rect got, Rect want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
    EXPECT_NEAR(got.width, want.width, 1e-3f) << what;
    EXPECT_NEAR(got.height, want.height, 1e-3f) << what;
}

}  // namespace

TEST_F(WidgetsTest, AnchorsPlaceRectanglesOnCanvasesOfAnySize) {
    struct Case {
        int w, h;
        Vec2 canvas;  // canvas pixels after the scaler (match 0.5 in log space)
    };
    // 1080 x 1920 is the reference doubled; 1080 x 1440 is wider: both fits blend.
    for (Case c : {Case{540, 960, {540, 960}}, Case{1080, 1920, {540, 960}},
                   Case{1080, 1440, {1080 / std::sqrt(3.0f), 1440 / std::sqrt(3.0f)}}}) {
        World w({c.w, c.h});
        Ui ui(w);
        std::string at = std::to_string(c.w) + "x" + std::to_string(c.h);
        EXPECT_NEAR(ui.canvas.getComponent<Canvas>()->size().x, c.canvas.x, 1e-2f) << at;
        auto& stretch = ui.rect("Stretch", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40});
        auto& corner = ui.rect("Corner", nullptr, {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50});
        auto& centre = ui.rect("Centre", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 30}, {200, 80});
        auto& inner = ui.rect("Inner", &stretch.object(), {0, 0}, {0.5f, 1}, {0, 0}, {0, 0}, {0, 0});
        expectRect(stretch.rect(), {10, 20, c.canvas.x - 20, c.canvas.y - 40}, at + " stretch");
        expectRect(corner.rect(), {c.canvas.x - 110, c.canvas.y - 60, 100, 50}, at + " corner");
        expectRect(centre.rect(), {c.canvas.x / 2 - 100, c.canvas.y / 2 - 10, 200, 80}, at + " centre");
        expectRect(inner.rect(), {10, 20, (c.canvas.x - 20) / 2, c.canvas.y - 40}, at + " inner");
        float f = c.w / c.canvas.x;
        expectRect(corner.screenRect(), {(c.canvas.x - 110) * f, (c.canvas.y - 60) * f, 100 * f, 50 * f}, at + " px");
    }
}

TEST_F(WidgetsTest, ScaleWorksAboutThePivotAndCarriesToChildren) {
    Ui ui(world);
    auto& panel = ui.rect("Panel", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100});
    auto& child = ui.rect("Child", &panel.object(), {0, 0}, {0, 0}, {0, 0}, {0, 0}, {20, 20});
    panel.object().setLocalScale({2, 2, 1});
    expectRect(panel.rect(), {170, 430, 200, 100}, "layout is before scale");
    expectRect(panel.canvasRect(), {70, 380, 400, 200}, "scaled about the centre");
    expectRect(child.canvasRect(), {70, 380, 40, 40}, "child follows");
}

TEST_F(WidgetsTest, AClickReachesOnlyTheTopmostButton) {
    Ui low(world, 0), high(world, 5);
    int below = 0, above = 0, sibling = 0, onTopCanvas = 0;
    low.button("Below", nullptr, {270, 480}, {200, 200}, &below);
    low.button("Above", nullptr, {270, 480}, {100, 100}, &above);  // later sibling: on top
    EXPECT_TRUE(clickAt(world, {270, 480}));
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 0);
    EXPECT_TRUE(clickAt(world, {190, 480}));  // only the big one there
    EXPECT_EQ(below, 1);

    // A button's label (a child without a handler) passes the click up to it.
    Button& withLabel = low.button("Labelled", nullptr, {100, 100}, {80, 40}, &sibling);
    Object& label = world.createObject("Label", &withLabel.object());
    label.addComponent<RectTransform>().stretchToParent();
    label.addComponent<Image>();
    EXPECT_TRUE(clickAt(world, {100, 100}));
    EXPECT_EQ(sibling, 1);

    // A canvas with a higher sorting order covers everything on the lower one.
    high.button("Overlay", nullptr, {270, 480}, {540, 960}, &onTopCanvas);
    EXPECT_TRUE(clickAt(world, {270, 480}));
    EXPECT_EQ(onTopCanvas, 1);
    EXPECT_EQ(above, 1);
    EXPECT_EQ(findButton(world, "Canvas/Labelled"), &withLabel);
    EXPECT_EQ(findButton(world, "Canvas/Nope"), nullptr);
}

TEST_F(WidgetsTest, HiddenDisabledAndBlockedTargetsAreSkipped) {
    Ui ui(world);
    int under = 0, over = 0;
    ui.button("Under", nullptr, {270, 480}, {200, 200}, &under);
    Button& top = ui.button("Over", nullptr, {270, 480}, {200, 200}, &over);
    auto& group = top.object().addComponent<CanvasGroup>();

    struct Case {
        const char* what;
        bool blocks, groupInteractable, buttonInteractable, active, imageOn;
        int over, under;  // clicks each gets
    };
    const Case cases[] = {
        {"plain", true, true, true, true, true, 1, 0},
        {"group lets touches through", false, true, true, true, true, 0, 1},
        {"group not interactable: blocks but no click", true, false, true, true, true, 0, 0},
        {"button not interactable", true, true, false, true, true, 0, 0},
        {"hidden", true, true, true, false, true, 0, 1},
        {"image off", true, true, true, true, false, 0, 1},
    };
    for (const Case& c : cases) {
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
    in.fingerDown(0, {270, 480});
    world.frame(1.0 / 60);
    world.frame(1.0 / 60);
    EXPECT_TRUE(b.isPressed());
    EXPECT_EQ(b.getComponent<Image>()->tint, b.pressedColor);
    EXPECT_EQ(clicks, 0);
    in.fingerUp(0);
    world.frame(1.0 / 60);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(b.isPressed());
    world.frame(1.0 / 60);
    EXPECT_EQ(b.getComponent<Image>()->tint, b.normalColor);

    // Slid off before lifting: no click.
    in.fingerDown(0, {270, 480});
    world.frame(1.0 / 60);
    in.fingerMove(0, {270, 900});
    world.frame(1.0 / 60);
    in.fingerUp(0);
    world.frame(1.0 / 60);
    EXPECT_EQ(clicks, 1);

    b.interactable = false;
    world.frame(1.0 / 60);
    EXPECT_EQ(b.getComponent<Image>()->tint, b.disabledColor);
    b.press();
    EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetsTest, GroupsFadeWhatIsDrawnBelowThem) {
    Ui ui(world);
    auto& panel = ui.rect("Panel", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    panel.object().addComponent<CanvasGroup>().alpha = 0.5f;
    auto& icon = ui.rect("Icon", &panel.object(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10});
    icon.object().addComponent<Image>().color = {1, 1, 1, 0.8f};
    auto& label = ui.rect("Label", &panel.object(), {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 40});
    label.object().addComponent<Text>().text = "Score";
    DrawList list;
    buildDrawList(world, list);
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
    ASSERT_TRUE(content.loadText("menu.json", R"({"name": "menu", "objects": [
        {"name": "Canvas", "components": [{"type": "Canvas", "sortingOrder": 2}], "children": [
          {"name": "Play", "components": [
            {"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0],
             "anchoredPosition": [0, 40], "sizeDelta": [300, 90]},
            {"type": "Image", "sprite": "square", "color": "#336699"},
            {"type": "Button", "onClick": [{"target": "Canvas/Play", "component": "Button", "method": "press"}],
             "pressedColor": [0.5, 0.5, 0.5]}]}]}]})",
                                 errors));
    ASSERT_TRUE(content.install(world, errors)) << errors.front();
    world.loadScene("menu");
    world.frame(1.0 / 60);
    Button* play = findButton(world, "Canvas/Play");
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->pressedColor, (Color{0.5f, 0.5f, 0.5f, 1}));
    expectRect(play->getComponent<RectTransform>()->rect(), {120, 40, 300, 90}, "play");
    int clicks = 0;
    play->onClick.calls.clear();
    play->onClick.addListener([&] { ++clicks; });
    EXPECT_TRUE(clickAt(world, screenCenterOf(play->object())));
    EXPECT_EQ(clicks, 1);
}
