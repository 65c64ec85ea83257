// The presentation model: camera conversions, renderer settings from content, particles,
// art descriptions, effects profiles and the draw list.
#include <gtest/gtest.h>

#include "platform/art.h"
#include "platform/camera.h"
#include "platform/content.h"
#include "platform/effects.h"
#include "platform/log.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "platform/store.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/image.h"
#include "platform/widgets/rect_transform.h"

using namespace engine;

namespace {

// The world member is built with the fixture, before SetUp runs, and gtest makes a new fixture for
// each test, so no object, component or clock passes from one test to the next.
class RenderModelTest : public ::testing::Test {
protected:
    void SetUp() override { resetSharedState(); }
    // Tests that use this world rely on its default screen being 540x960. The centre 270,480 and
    // the icon rect {220, 430, 100, 100} expected further down both follow from that size.
    World world;
};

// Compares one component at a time. EXPECT does not return from the function, so a wrong x still
// lets y and z be reported, each with the caller's label.
void expectNear(Vec3 a, Vec3 b, float eps, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

}  // namespace

TEST_F(RenderModelTest, CameraMapsWorldToPixelsFromTheLowerLeft) {
    // The two figures follow from a view 16 units high. For 540x960 that is 960 / 16 = 60 pixels
    // per unit and a half width of 270 / 60 = 4.5 units. For 1080x2340 it is 146.25 pixels per
    // unit and about 3.69 units.
    struct Case {
        int w, h;
        float ppu;       // pixels per unit at orthographic size 8
        float halfWidth; // world units
    };
    for (Case c : {Case{540, 960, 60, 4.5f}, Case{1080, 2340, 2340 / 16.0f, 8 * 1080 / 2340.0f}}) {
        // The screen size is fixed when the world is built, so each case gets its own world
        // instead of the fixture's.
        World w({c.w, c.h});
        Object& o = w.createObject("Main Camera");
        o.setTag("MainCamera");
        auto& cam = o.addComponent<Camera>();
        std::string at = std::to_string(c.w) + "x" + std::to_string(c.h);
        EXPECT_FLOAT_EQ(cam.pixelsPerUnit(), c.ppu) << at;
        EXPECT_FLOAT_EQ(cam.aspect(), static_cast<float>(c.w) / c.h) << at;
        // World origin lands on the middle of the screen, and z passes through unchanged.
        expectNear(cam.worldToScreenPoint({0, 0, 5}), {c.w / 2.0f, c.h / 2.0f, 5}, 1e-3f, at);
        // The lower left corner of the view is pixel 0,0, so screen y grows upwards. The tolerance
        // here is in pixels, which is why it is wider than the one for world units below.
        expectNear(cam.worldToScreenPoint({-c.halfWidth, -8, 0}), {0, 0, 0}, 1e-2f, at);
        expectNear(cam.screenToWorldPoint({static_cast<float>(c.w), static_cast<float>(c.h), 0}), {c.halfWidth, 8, 0},
                   1e-4f, at);
        // Going to pixels and back must give the same point, z included, for points off the centre
        // and behind the z = 0 plane as well.
        for (Vec3 p : {Vec3{1.25f, -3.5f, 2}, Vec3{-4, 7.75f, 0}, Vec3{0.01f, 0.02f, -1}})
            expectNear(cam.screenToWorldPoint(cam.worldToScreenPoint(p)), p, 1e-4f, at);
        Rect view = cam.viewRect();
        EXPECT_NEAR(view.width, 2 * c.halfWidth, 1e-4f) << at;
        EXPECT_NEAR(view.height, 16, 1e-4f) << at;
        // The world is passed explicitly because the fixture's own world is alive at the same
        // time.
        EXPECT_EQ(Camera::main(w), &cam);
    }
}

TEST_F(RenderModelTest, CameraFollowsItsObjectAndMainPrefersTheTaggedOne) {
    auto& plain = world.createObject("Other").addComponent<Camera>();
    EXPECT_EQ(Camera::main(), &plain);  // no tagged camera: the first one
    Object& o = world.createObject("Main Camera");
    o.setTag("MainCamera");
    auto& cam = o.addComponent<Camera>();
    EXPECT_EQ(Camera::main(), &cam);
    o.setPosition({0.5f, -0.25f, -10});  // a shake
    // The camera now sits at this very point, so the point must land on the middle of the 540x960
    // screen. The camera's z of -10 must not shift it.
    expectNear(cam.worldToScreenPoint({0.5f, -0.25f, 0}), {270, 480, 0}, 1e-3f, "shaken");
    o.setActive(false);
    // An inactive object does not count even when it carries the tag, so the choice falls back to
    // the untagged camera.
    EXPECT_EQ(Camera::main(), &plain);
}

TEST_F(RenderModelTest, RendererSettingsComeFromContent) {
    Content content;
    std::vector<std::string> errors;
    // The names a sprite field may use. "ship" is accepted below, while "shipp" is refused against
    // the same list in the bad cases.
    content.setResources("sprite", {"circle", "ship"});
    // Colours appear in two notations. In "#ff000080" the last pair is alpha, 0x80 = 128, hence
    // 128 / 255 below. The three-number array leaves alpha out and must come back with alpha 1.
    ASSERT_TRUE(content.loadText("scene.json", R"({"name": "s", "objects": [
        {"name": "Ship", "components": [
          {"type": "SpriteRenderer", "sprite": "ship", "color": "#ff000080", "flipX": true,
           "sortingLayer": 2, "sortingOrder": -3, "size": [2, 1]}]},
        {"name": "Label", "components": [
          {"type": "Text", "text": "x5", "color": [0, 1, 0], "outlineColor": "#0000ff", "outlineWidth": 0.2,
           "fontSize": 48, "alignment": "Right"}]}]})",
                                 errors));
    ASSERT_TRUE(content.install(world, errors)) << errors.front();
    world.loadScene("s");
    // The lookups wait until a frame has run, so that the requested scene is in place and its
    // components hold their settings.
    world.frame(1.0 / 60);
    auto* sr = world.find("Ship")->getComponent<SpriteRenderer>();
    ASSERT_NE(sr, nullptr);
    EXPECT_EQ(sr->sprite, SpriteRef{"ship"});
    EXPECT_NEAR(sr->color.a, 128 / 255.0f, 1e-6f);
    EXPECT_TRUE(sr->flipX);
    // The scene text does not mention flipY, so this checks the default that a left-out field
    // keeps.
    EXPECT_FALSE(sr->flipY);
    EXPECT_EQ(sr->sortingLayer, 2);
    EXPECT_EQ(sr->sortingOrder, -3);
    EXPECT_EQ(sr->size, (Vec2{2, 1}));
    auto* text = world.find("Label")->getComponent<Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getText(), "x5");
    EXPECT_EQ(text->color, (Color{0, 1, 0, 1}));
    EXPECT_EQ(text->outlineColor, (Color{0, 0, 1, 1}));
    EXPECT_FLOAT_EQ(text->fontSize, 48);
    EXPECT_EQ(text->alignment, TextAlign::Right);
    // The label has no canvas above it, so its text belongs to the world and not to the screen.
    EXPECT_FALSE(text->isScreenSpace());

    struct Bad {
        const char* component;
        const char* expected;
    };
    // Each expectation is the tail of a message, starting at the field's own name, so the cases do
    // not depend on how the path to the component is written.
    for (Bad b : {Bad{R"({"type": "SpriteRenderer", "sprite": "shipp"})", "/sprite: unknown sprite 'shipp'"},
                  Bad{R"({"type": "SpriteRenderer", "sprite": 3})", "/sprite: expected a sprite name"},
                  Bad{R"({"type": "Text", "alignment": "Middle"})", "/alignment: expected \"Left\", \"Center\""}}) {
        // A new world, content and error list per case keep errs[0] tied to the component under
        // test.
        World w;
        Content ct;
        std::vector<std::string> errs;
        ct.setResources("sprite", {"circle", "ship"});
        std::string text = std::string(R"({"name": "s", "objects": [{"name": "A", "components": [)") + b.component + "]}]}";
        // A mistake may be caught at any of the three stages. The && chain stops at the first
        // stage that fails, so scenes are checked only after a successful load and install.
        if (ct.loadText("bad.json", text, errs) && ct.install(w, errs)) ct.checkScenes(w, errs);
        ASSERT_FALSE(errs.empty()) << b.component;
        EXPECT_NE(errs[0].find(b.expected), std::string::npos) << errs[0];
    }
}

// Each case runs for one second of real time, so the expected count is rate x time scale + burst,
// capped at maxParticles. Rate 30 with a burst of 5 gives 35, rate 30 at half speed gives 15, and
// rate 1000 is held at 50.
TEST_F(RenderModelTest, ParticlesFollowTheRateAndNeverOutgrowTheirArrays) {
    struct Case {
        float rate;
        int burst, maxParticles;
        float timeScale;
        int expected;  // after 60 frames of 1/60 s, lifetime longer than that
    };
    for (Case c : {Case{10, 0, 200, 1, 10}, Case{30, 5, 200, 1, 35}, Case{30, 0, 200, 0.5f, 15},
                   Case{1000, 0, 50, 1, 50}, Case{30, 0, 200, 0, 0}}) {
        World w;
        auto& e = w.createObject("Sparks").addComponent<ParticleEmitter>();
        e.rate = c.rate;
        e.burst = c.burst;
        e.maxParticles = c.maxParticles;
        // Five seconds for both lifetime and duration outlasts the one second run. No particle
        // dies and the emitter does not finish, so the count is purely what was emitted.
        e.lifetime = 5;
        e.duration = 5;
        w.setTimeScale(c.timeScale);
        w.frame(1.0 / 60);
        // Address and capacity are noted after the first frame. If one of the next 59 frames made
        // the vector grow, the capacity would change, and a reallocation could also move the data.
        const auto* storage = e.particles().data();
        std::size_t capacity = e.particles().capacity();
        w.frames(59, 1.0 / 60);
        std::string at = "rate " + std::to_string(c.rate) + " scale " + std::to_string(c.timeScale);
        // One particle either way is allowed, because emission adds up in fractions, such as 10 /
        // 60 of a particle per frame at rate 10.
        EXPECT_NEAR(e.particleCount(), c.expected, 1) << at;
        EXPECT_LE(e.particleCount(), c.maxParticles) << at;
        EXPECT_EQ(e.particles().capacity(), capacity) << at;
        // With time scale 0 nothing is emitted, so there is no particle storage worth comparing.
        if (e.particleCount() > 0) {
            EXPECT_EQ(e.particles().data(), storage) << at;
        }
    }
}

TEST_F(RenderModelTest, ParticlesDieAndEmittersStopAfterTheirDuration) {
    auto& e = world.createObject("Puff").addComponent<ParticleEmitter>();
    // With the rate at 0 the burst is the sole source of particles, which makes the counts below
    // exact.
    e.rate = 0;
    e.burst = 20;
    e.loop = false;
    e.duration = 0.5f;
    e.lifetime = 0.25f;
    e.startSpeed = 4;
    e.gravity = 10;
    world.frame(1.0 / 60);
    EXPECT_EQ(e.particleCount(), 20);
    EXPECT_TRUE(e.isPlaying());
    // Together with the first frame this makes 31 frames, about 0.517 s. That is past the 0.25 s
    // lifetime as well as the 0.5 s duration.
    world.frames(30, 1.0 / 60);  // 0.5 s: all dead, duration over
    EXPECT_EQ(e.particleCount(), 0);
    EXPECT_FALSE(e.isPlaying());
    // emit works by hand even after the emitter has run out, and adds exactly the number asked
    // for.
    e.emit(3);
    EXPECT_EQ(e.particleCount(), 3);
    e.stop();
    // 20 frames are 0.33 s, longer than the 0.25 s lifetime, so the three particles die of age and
    // the stopped emitter adds no others.
    world.frames(20, 1.0 / 60);
    EXPECT_EQ(e.particleCount(), 0);
    // Shown again, it plays from the start: the burst comes back.
    e.object().setActive(false);
    e.object().setActive(true);
    // No frame runs between switching the object on and this check, so the burst has to come from
    // the activation itself.
    EXPECT_EQ(e.particleCount(), 20);
    EXPECT_TRUE(e.isPlaying());
}

TEST_F(RenderModelTest, ParticleSpraysReplayFromTheSeedWithoutTouchingTheGameGenerator) {
    // Runs a short spray in a world of its own and gives back two things: the last particle's
    // position as a sample of the effect's randomness, and through gameDraw the next number of the
    // game's generator.
    auto run = [](uint64_t seed, uint32_t& gameDraw) {
        WorldConfig cfg;
        cfg.seed = seed;
        World w(std::move(cfg));
        auto& e = w.createObject("Sparks").addComponent<ParticleEmitter>();
        e.burst = 8;
        w.frames(10, 1.0 / 60);
        gameDraw = w.random().next();
        // back() needs at least one live particle, which the burst of 8 supplies.
        return e.particles().back().position;
    };
    uint32_t a = 0, b = 0, c = 0;
    Vec2 first = run(7, a), again = run(7, b), other = run(8, c);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    // A fresh generator with the same seed gives the number expected here. Had the emitter drawn
    // even once from the world's generator, gameDraw would be a later number of the sequence.
    EXPECT_EQ(a, Random(7).next());  // the game's sequence is untouched by effects
}

TEST_F(RenderModelTest, DrawListSortsByLayerOrderAndCreation) {
    // The object and its sprite share one name, so the draw list can be read back as a list of
    // names.
    auto sprite = [&](const char* name, int layer, int order) -> Object& {
        Object& o = world.createObject(name);
        auto& r = o.addComponent<SpriteRenderer>();
        r.sprite = {name};
        r.sortingLayer = layer;
        r.sortingOrder = order;
        return o;
    };
    // Creation order differs from the expected drawing order on purpose: "c" is made first but
    // sits on layer 1, so it has to end up behind "a" and "b" in the list.
    sprite("c", 1, 0);
    sprite("a", 0, 5);
    sprite("b", 0, 5);  // same layer and order as "a": creation decides
    sprite("first", 0, -1);
    // An inactive object and a disabled renderer are the two ways to be left out, and neither name
    // may show up below.
    sprite("hidden", 0, 0).setActive(false);
    sprite("off", 0, 0).getComponent<SpriteRenderer>()->setEnabled(false);
    Object& t = world.createObject("label");
    // The text keeps its default layer and order and is expected between order -1 and order 5 of
    // layer 0, so texts and sprites are sorted together.
    t.addComponent<Text>().text = "hi";
    Object& canvas = world.createObject("Canvas");
    canvas.addComponent<Canvas>();
    Object& icon = world.createObject("Icon", &canvas);
    icon.addComponent<RectTransform>();
    icon.addComponent<Image>().sprite = {"icon"};

    DrawList list;
    buildDrawList(world, list);
    std::vector<std::string> names;
    // Text items are known by their text and sprites by their name. Both are pointers that may be
    // null, so they are tested before being read.
    for (const DrawItem& d : list.items) names.push_back(d.text ? *d.text : d.name ? *d.name : "?");
    EXPECT_EQ(names, (std::vector<std::string>{"first", "hi", "a", "b", "c", "icon"}));
    ASSERT_EQ(list.items.size(), 6u);
    EXPECT_TRUE(list.items.back().screenSpace);
    // A rect of 100x100 centred on the 540x960 screen starts at 270 - 50 = 220 and 480 - 50 = 430.
    EXPECT_EQ(list.items.back().rect, (Rect{220, 430, 100, 100}));

    // A warm list is refilled in place.
    const DrawItem* storage = list.items.data();
    buildDrawList(world, list);
    EXPECT_EQ(list.items.data(), storage);
    EXPECT_EQ(list.items.size(), 6u);
}

TEST_F(RenderModelTest, DrawItemsCarryPlacementTintAndFlips) {
    Object& o = world.createObject("Ship");
    o.setPosition({1, 2, 0});
    o.setLocalEulerAngles({0, 0, 90});
    o.setLocalScale({2, 2, 1});
    auto& r = o.addComponent<SpriteRenderer>();
    r.sprite = {"ship"};
    r.color = {1, 0, 0, 0.5f};
    r.flipY = true;
    DrawList list;
    buildDrawList(world, list);
    ASSERT_EQ(list.items.size(), 1u);
    const DrawItem& d = list.items[0];
    // The point goes through scale, rotation and position in that order. (0, 0.5) doubles to (0,
    // 1), a quarter turn left makes it (-1, 0), and adding (1, 2) gives (0, 2).
    Vec2 top = d.transform.apply({0, 0.5f});  // the sprite's top edge, turned a quarter left
    EXPECT_NEAR(top.x, 0, 1e-5f);
    EXPECT_NEAR(top.y, 2, 1e-5f);
    EXPECT_EQ(d.color, (Color{1, 0, 0, 0.5f}));
    EXPECT_TRUE(d.flipY);
    EXPECT_FALSE(d.flipX);
}

namespace {

// A medium that fails while `failing` is set.
class SwitchedBackend : public StoreBackend {
public:
    // Keeps a reference to the caller's flag, so a test can change the outcome between commits.
    // The flag has to outlive the backend.
    explicit SwitchedBackend(bool& failing) : failing_(failing) {}
    std::vector<StoreEntry> load() override { return {}; }
    // The changes themselves are ignored. The error text is written only when the commit fails, in
    // step with the false that is returned.
    bool commit(const StoreChanges&, bool, std::string& error) override {
        if (failing_) error = "disk full";
        return !failing_;
    }

private:
    bool& failing_;
};

}  // namespace

// Progress that is not being kept is shown over everything, in every scene, for as long
// as it lasts: a band across the top with the line on it, after every canvas item.
TEST_F(RenderModelTest, TheRecordsNoticeIsDrawnOverEverythingWhileNothingIsKept) {
    // The notice's line when the list ends in the band and its text; empty otherwise.
    auto notice = [](const DrawList& l) -> std::string {
        // The size is tested first because n - 2 on an unsigned size would wrap around for a
        // shorter list. The band is an image without a sprite name, which tells it apart from the
        // canvas icon, whose name is set.
        const std::size_t n = l.items.size();
        if (n < 2 || l.items[n - 2].kind != DrawKind::Image || l.items[n - 2].name || !l.items[n - 1].text) return {};
        return *l.items[n - 1].text;
    };
    auto scene = [](World& w) {
        Object& canvas = w.createObject("Canvas");
        // The high sorting order puts this canvas late in the list, and the notice must still come
        // after it.
        canvas.addComponent<Canvas>().sortingOrder = 1000;
        Object& icon = w.createObject("Icon", &canvas);
        icon.addComponent<RectTransform>();
        icon.addComponent<Image>().sprite = {"icon"};
    };
    {
        // Declared before the world, so it is destroyed after the world and the store that reads
        // it.
        bool failing = false;
        WorldConfig config;
        config.store = std::make_unique<Store>(std::make_unique<SwitchedBackend>(failing), [](const std::string&) {});
        World w(std::move(config));
        scene(w);
        DrawList list;
        const std::string retrying = "Progress could not be saved - retrying";
        struct Step {
            bool failing;
            // Two failures in a row check that the notice stays up, and the success after them
            // checks that it goes away again.
            std::string shown;
        } steps[] = {{false, ""}, {true, retrying}, {true, retrying}, {false, ""}};
        for (const Step& step : steps) {
            failing = step.failing;
            // Gives each frame something new to commit. Without a change there might be no commit
            // to succeed or fail.
            w.store().addInt("currency", 1);
            w.frame(1.0 / 60);  // commits at its end
            buildDrawList(w, list);
            EXPECT_EQ(notice(list), step.shown) << "failing " << step.failing;
        }
        // One is added in each of the four steps, two of which failed to commit, so the total must
        // still be 4.
        EXPECT_EQ(w.store().getInt("currency"), 4) << "nothing in memory is dropped";
    }
    {
        WorldConfig config;
        // This store is built from its entries and a reason why it cannot be written. No frame
        // runs before the list is built, so the notice must be there from the start, with a
        // wording that promises no retry.
        config.store = std::make_unique<Store>(std::vector<StoreEntry>{}, "record.db cannot be written");
        World w(std::move(config));
        scene(w);
        DrawList list;
        buildDrawList(w, list);
        EXPECT_EQ(notice(list), "Progress cannot be saved on this device");
        ASSERT_GE(list.items.size(), 2u);
        const DrawItem& band = list.items[list.items.size() - 2];
        EXPECT_TRUE(band.screenSpace && list.items.back().screenSpace);
        EXPECT_EQ(list.items.back().kind, DrawKind::UIText);
        // Screen rects are measured from the bottom, so the band touches the top when y plus
        // height equals the screen height.
        EXPECT_EQ(band.rect.y + band.rect.height, float(list.screenHeight)) << "across the top";
        EXPECT_EQ(band.rect.width, float(list.screenWidth));
    }
}

TEST_F(RenderModelTest, ArtFilesDescribeShapesAndReportMistakes) {
    ArtLibrary art;
    std::vector<std::string> errors;
    // Loads the project's own art, so changing a shape in content/art can break the probes below.
    ASSERT_TRUE(art.loadDirectory(std::string(VORSILT_SOURCE_DIR) + "/content/art", errors)) << errors.front();
    for (const char* name : {"circle", "ring", "square", "triangle", "diamond", "ship", "bullet", "glow"})
        EXPECT_NE(art.find(name), nullptr) << name;
    // What a rasteriser must reproduce: filled centres, hollow rings, clear corners.
    struct Probe {
        const char* sprite;
        Vec2 at;
        float alpha;
    };
    for (Probe p : {Probe{"circle", {0, 0}, 1}, Probe{"circle", {0.99f, 0.99f}, 0}, Probe{"ring", {0, 0}, 0},
                    Probe{"ring", {0.88f, 0}, 1}, Probe{"square", {0.99f, 0.99f}, 1}, Probe{"ship", {0, 0.1f}, 1},
                    Probe{"ship", {0, 0.7f}, 1}, Probe{"glow", {0, 0}, 1}, Probe{"glow", {1, 0}, 0}})
        EXPECT_NEAR(art.find(p.sprite)->sample(p.at).a, p.alpha, 0.02f) << p.sprite << " at " << p.at.x << "," << p.at.y;
    // The bullet is twice as high as it is wide, so the two pixel sizes must keep that ratio.
    EXPECT_EQ(art.find("bullet")->pixelWidth() * 2, art.find("bullet")->pixelHeight());
    EXPECT_TRUE(art.find("panel")->slice.any());  // stretched on every menu button

    struct Bad {
        const char* text;
        const char* expected;
    };
    // Each text holds one mistake. The slice [16, 0, 16, 0] on a size of 32 uses up 16 + 16 = 32
    // pixels and leaves nothing to stretch, and [4, 4, 4] is one inset short.
    for (Bad b : {Bad{R"({"sprites": {"x": {"shapes": [{"shape": "blob"}]}}})", "/sprites/x/shapes/0/shape: unknown shape 'blob'"},
                  Bad{R"({"sprites": {"x": {"shapes": [{"shape": "polygon", "points": [[0, 1]]}]}}})",
                      "/sprites/x/shapes/0/points: a polygon needs at least 3 points"},
                  Bad{R"({"sprites": {"x": {"size": 0, "shapes": [{"shape": "circle"}]}}})", "/sprites/x/size:"},
                  Bad{R"({"sprites": {"x": {"shapes": [{"shape": "circle", "colour": "#fff"}]}}})",
                      "/sprites/x/shapes/0/colour: unknown field"},
                  Bad{R"({"sprites": {"x": {"size": 32, "slice": [16, 0, 16, 0], "shapes": [{"shape": "rect"}]}}})",
                      "/sprites/x/slice: the insets leave no middle"},
                  Bad{R"({"sprites": {"x": {"slice": [4, 4, 4], "shapes": [{"shape": "rect"}]}}})", "/sprites/x/slice:"},
                  Bad{R"({"sprite": {}})", "expected an object with \"sprites\""}}) {
        ArtLibrary lib;
        std::vector<std::string> errs;
        EXPECT_FALSE(lib.loadText("art/bad.json", b.text, errs));
        ASSERT_FALSE(errs.empty()) << b.text;
        // A message names the file, then the path inside it. A mistake at the root has the bare
        // path "/", so "/: " is put in front of expectations that do not start with a path of
        // their own.
        EXPECT_NE(errs[0].find(std::string("art/bad.json: ") + (b.expected[0] == '/' ? "" : "/: ") + b.expected),
                  std::string::npos)
            << errs[0];
        EXPECT_EQ(lib.find("x"), nullptr);  // a broken sprite is left out whole
    }
}

TEST_F(RenderModelTest, TheVolumeInForceGivesItsProfile) {
    std::vector<std::string> errors;
    ProfileLibrary themes;
    ASSERT_TRUE(themes.loadDirectory(std::string(VORSILT_SOURCE_DIR) + "/content/themes", errors)) << errors.front();
    ASSERT_NE(themes.find("Original"), nullptr);
    // Adds a profile to the library already filled from the directory. Night leaves out the
    // vignette section, which must therefore come back switched off.
    ASSERT_TRUE(themes.loadText("themes/t.json", R"({"profiles": {"Night": {
        "colorGrading": {"saturation": -40, "colorFilter": "#8080ff"},
        "chromaticAberration": {"enabled": false, "intensity": 0.5}}}})",
                                errors));
    const EffectsProfile* night = themes.find("Night");
    ASSERT_NE(night, nullptr);
    EXPECT_TRUE(night->colorGrading.enabled);  // a written section is on unless it says not
    EXPECT_FLOAT_EQ(night->colorGrading.saturation, -40);
    EXPECT_FALSE(night->chromaticAberration.enabled);
    EXPECT_FALSE(night->vignette.enabled);

    auto* fx = world.system<EffectsSystem>();
    ASSERT_NE(fx, nullptr);
    // Puts the profiles into the world's own library. Later checks compare with fx->profiles() and
    // not with themes.
    for (const auto& n : themes.names()) fx->profiles().add(*themes.find(n));
    // Having profiles is not enough. Without a volume in the world none is in force.
    EXPECT_EQ(fx->profileInForce(), nullptr);
    auto& volume = world.createObject("PPV").addComponent<PostProcessVolume>();
    // The name is written straight into the field here and goes through setProfile further down.
    // Both ways must take effect at the next lookup.
    volume.profile = "Night";
    EXPECT_EQ(fx->profileInForce(), fx->profiles().find("Night"));
    volume.setProfile("Original");
    EXPECT_EQ(fx->profileInForce()->name, "Original");
    // A toggle switching an effect changes the world's profile for every later scene.
    fx->profileInForce()->chromaticAberration.enabled = true;
    // Reading the flag back by name shows that profileInForce hands out the library's own entry
    // and not a copy.
    EXPECT_TRUE(fx->profiles().find("Original")->chromaticAberration.enabled);
    volume.object().setActive(false);
    EXPECT_EQ(fx->profileInForce(), nullptr);

    LogCapture log;
    volume.object().setActive(true);
    volume.profile = "Nope";
    EXPECT_EQ(volume.activeProfile(), nullptr);
    // Asked twice on purpose: both lookups give null, but the unknown name may be logged only
    // once.
    EXPECT_EQ(volume.activeProfile(), nullptr);
    EXPECT_EQ(log.count("no effects profile 'Nope'"), 1);

    std::vector<std::string> errs;
    EXPECT_FALSE(themes.loadText("themes/bad.json", R"({"profiles": {"X": {"vignette": {"intensity": "high"}}}})", errs));
    ASSERT_FALSE(errs.empty());
    EXPECT_NE(errs[0].find("themes/bad.json: /profiles/X/vignette/intensity: expected a number"), std::string::npos)
        << errs[0];
}
