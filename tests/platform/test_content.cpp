// Scenes and templates from JSON: settings, references and the errors bad files get.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/content.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "platform/shared_state.h"

using namespace engine;

namespace {

// Feeds small JSON texts to a Content, installs them into a World and checks either the objects
// that come out or the first error message. Gun is the component those texts fill, with number,
// text, colour, vector, list, handle, map and event settings, plus a counter that shows which
// event calls arrived. The steps run in a fixed order: loadText() for each text, then install(),
// then instantiate(), loadScene() with a frame, or checkScenes(). Errors gather in a list handed
// to each step, and the path in a message counts list entries from 0.
struct Gun : Component {
    int bullets = 1;
    float rate = 4;
    std::string label;
    Color tint;
    Vec3 offset;
    Handle<Object> muzzle;
    Handle<Object> bullet;
    std::vector<int> angles;
    std::map<std::string, Handle<Object>> drops;
    OrderedMap<Handle<Object>> waves;
    Event onEmpty;
    // Left out of reflect(), so it is no setting: it starts at 0 and changes only when Fire() or
    // FireMany() runs.
    int fired = 0;
    void Fire() { ++fired; }
    // Adds its argument where Fire() adds 1, so the count also tells which method an event called
    // and whether its "arg" arrived.
    void FireMany(int n) { fired += n; }
    // The strings are the keys JSON must use, and the method names are what an event entry may
    // call. A key that isn't listed, such as "bulets", is reported as an unknown field of Gun.
    static void reflect(Reflect<Gun>& r) {
        r.field("bullets", &Gun::bullets)
            .field("rate", &Gun::rate)
            .field("label", &Gun::label)
            .field("tint", &Gun::tint)
            .field("offset", &Gun::offset)
            .field("muzzle", &Gun::muzzle)
            .field("bullet", &Gun::bullet)
            .field("angles", &Gun::angles)
            .field("drops", &Gun::drops)
            .field("waves", &Gun::waves)
            .field("onEmpty", &Gun::onEmpty)
            .method("Fire", &Gun::Fire)
            .method("FireMany", &Gun::FireMany);
    }
};

// Shared by several tests, so a change here shows in all of them. Ship's "muzzle" is a path from
// the ship itself, its "bullet" names a template, and the empty "target" of "onEmpty" stands for
// the object that holds the Gun.
const char* kTemplates = R"({"templates": [
  {"name": "Bullet", "tag": "PlayerBullets", "scale": 0.5},
  {"name": "Ship", "tag": "Player", "position": [0, -6],
   "components": [{"type": "Gun", "bullets": 3, "rate": 2.5, "label": "main", "tint": "#ff000080",
                   "offset": [1, 2], "muzzle": "Barrel/Tip", "bullet": {"template": "Bullet"},
                   "angles": [-8, 0, 8], "drops": {"Spinners": {"template": "Bullet"}},
                   "onEmpty": [{"target": "", "component": "Gun", "method": "FireMany", "arg": 2}]}],
   "children": [{"name": "Barrel", "children": [{"name": "Tip", "active": false}]}]}
]})";

// The test framework builds a new fixture for each test, so no World, Content or error list is
// carried from one test to the next.
class ContentTest : public ::testing::Test {
protected:
    void SetUp() override { resetSharedState(); }
    World world;
    Content content;
    std::vector<std::string> errors;
};

}  // namespace

// Makes the type known under the name JSON uses in "type"; a name nobody registered ends in
// "unknown component type", as 'Gunn' does below.
VORSILT_REGISTER(Gun);

TEST_F(ContentTest, TemplatesCarryTheirSettingsAndReferences) {
    ASSERT_TRUE(content.loadText("templates.json", kTemplates, errors));
    // The text after << is evaluated only when the assertion fails, so errors.front() isn't called
    // on the empty list a success leaves.
    ASSERT_TRUE(content.install(world, errors)) << errors.front();
    Object* tmpl = world.findTemplate("Ship");
    ASSERT_NE(tmpl, nullptr);
    // The checks below look at a copy made from the template, so they cover both reading the
    // settings and copying them.
    Object& ship = world.instantiate(*tmpl);
    auto* gun = ship.getComponent<Gun>();
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->bullets, 3);
    EXPECT_FLOAT_EQ(gun->rate, 2.5f);
    EXPECT_EQ(gun->label, "main");
    // The last two hex digits of "#ff000080" are the alpha: 80 hex is 128, and 128 / 255 is about
    // 0.502. The tolerance allows for float rounding.
    EXPECT_NEAR(gun->tint.a, 128 / 255.0f, 1e-6);
    // JSON gives two numbers, [1, 2], and the third coordinate stays 0.
    EXPECT_EQ(gun->offset, (Vec3{1, 2, 0}));
    EXPECT_EQ(gun->angles, (std::vector<int>{-8, 0, 8}));
    EXPECT_EQ(gun->muzzle.get(), ship.findChild("Barrel/Tip"));  // remapped to the copy
    EXPECT_EQ(gun->bullet.get(), world.findTemplate("Bullet"));   // templates stay templates
    // operator[] adds a default entry for a key that isn't there, so a lost "Spinners" shows up as
    // a failed comparison.
    EXPECT_EQ(gun->drops["Spinners"].get(), world.findTemplate("Bullet"));
    // findChild() has to find the object even though it is inactive.
    EXPECT_FALSE(ship.findChild("Barrel/Tip")->activeSelf());
    EXPECT_EQ(ship.tag(), "Player");
    EXPECT_EQ(ship.position(), (Vec3{0, -6, 0}));
    gun->onEmpty.invoke();
    // The event calls FireMany with 2 on the copy's own Gun, so its count goes from 0 to 2.
    EXPECT_EQ(gun->fired, 2);
}

TEST_F(ContentTest, ScenesAreBuiltWhenLoaded) {
    ASSERT_TRUE(content.loadText("templates.json", kTemplates, errors));
    ASSERT_TRUE(content.loadText("scene.json", R"({"name": "sc_Test", "objects": [
        {"instance": "Ship", "name": "PlayerShip"},
        {"name": "Manager", "components": [{"type": "Gun", "muzzle": "PlayerShip/Barrel",
            "onEmpty": [{"target": "PlayerShip", "component": "Gun", "method": "Fire"}]}]}]})",
                                 errors));
    ASSERT_TRUE(content.install(world, errors));
    world.loadScene("sc_Test");
    // Each test that loads a scene by name runs one frame before it looks the objects up.
    world.frame(1.0 / 60);
    // The instance entry gives its own "name", which replaces the template's "Ship".
    Object* ship = world.find("PlayerShip");
    ASSERT_NE(ship, nullptr);
    auto* manager = world.find("Manager")->getComponent<Gun>();
    // In a scene the path starts at a top-level object, "PlayerShip/Barrel", whereas the
    // template's own path started below the ship.
    EXPECT_EQ(manager->muzzle.get(), ship->findChild("Barrel"));
    manager->onEmpty.invoke();
    // The event sits on Manager but targets PlayerShip, so the ship's Gun counts the call: Fire()
    // takes it from 0 to 1.
    EXPECT_EQ(ship->getComponent<Gun>()->fired, 1);
}

// Each entry's reference is resolved after the whole list is read, into the entry it was
// written for, however many entries came after it.
TEST_F(ContentTest, AnOrderedMapOfReferencesPointsEachKeyAtItsObject) {
    ASSERT_TRUE(content.loadText("templates.json", kTemplates, errors));
    std::string objects, waves;
    // With the template entry added at the end the list has ten entries, enough for storage that
    // grows while it is read to move its earlier entries.
    const int kWaves = 9;
    for (int i = 0; i < kWaves; ++i) {
        const std::string n = std::to_string(i);
        // For i = 1 this adds {"name": "W1"} and a comma. The trailing comma is right because
        // Manager always follows.
        objects += R"({"name": "W)" + n + R"("}, )";
        // The comma goes in front here, from the second entry on. Keys are lower case and object
        // names upper case, so "w1" points at "W1" and a mix-up of the two would show.
        waves += std::string(i ? ", " : "") + R"({"key": "w)" + n + R"(", "value": "W)" + n + R"("})";
    }
    ASSERT_TRUE(content.loadText("scene.json", R"({"name": "sc_Test", "objects": [)" + objects +
                                                   R"({"name": "Manager", "components": [{"type": "Gun", "waves": [)" + waves +
                                                   R"(, {"key": "bullet", "value": {"template": "Bullet"}}]}]}]})",
                                 errors));
    ASSERT_TRUE(content.install(world, errors)) << errors.front();
    world.loadScene("sc_Test");
    world.frame(1.0 / 60);
    const auto& got = world.find("Manager")->getComponent<Gun>()->waves;
    // Must stop the test on a wrong size, since the loop below indexes the entries.
    ASSERT_EQ(got.size(), static_cast<size_t>(kWaves + 1));
    for (int i = 0; i < kWaves; ++i) {
        EXPECT_EQ(got[i].first, "w" + std::to_string(i));
        EXPECT_EQ(got[i].second.get(), world.find("W" + std::to_string(i))) << got[i].first;
    }
    // The template entry was written last and must still be last, next to references to scene
    // objects in the same map.
    EXPECT_EQ(got.back().second.get(), world.findTemplate("Bullet"));
}

// What was read lives as long as anyone who builds from it: a world whose Content is gone
// still loads its scenes, layers and references included, and a Content whose world is
// gone installs into the next world.
TEST_F(ContentTest, ScenesLoadWhetherTheContentOrTheWorldGoesFirst) {
    // "Ships" is the second name in the list, so its layer number is 1, which expectBuilt() checks
    // on the ship.
    const char* kLayers = R"({"layers": ["Default", "Ships"], "contacts": [["Ships", "Ships"]]})";
    const char* kScene = R"({"name": "sc_Test", "objects": [{"instance": "Ship", "name": "PlayerShip", "layer": "Ships"},
        {"name": "Manager", "components": [{"type": "Gun", "muzzle": "PlayerShip/Barrel",
                                            "bullet": {"template": "Bullet"}}]}]})";
    // An ASSERT inside a lambda returns from the lambda only; the test body goes on after a failed
    // load. The layers are read before the scene that names one.
    auto load = [&](Content& c) {
        ASSERT_TRUE(c.loadText("physics.json", kLayers, errors));
        ASSERT_TRUE(c.loadText("templates.json", kTemplates, errors));
        ASSERT_TRUE(c.loadText("scene.json", kScene, errors));
    };
    auto expectBuilt = [](World& w) {
        // The second round shows that building a scene doesn't use up what was read.
        for (int twice = 0; twice < 2; ++twice) {
            w.loadScene("sc_Test");
            w.frame(1.0 / 60);
            Object* ship = w.find("PlayerShip");
            ASSERT_NE(ship, nullptr);
            EXPECT_EQ(ship->layer, 1);
            auto* gun = w.find("Manager")->getComponent<Gun>();
            EXPECT_EQ(gun->muzzle.get(), ship->findChild("Barrel"));
            EXPECT_EQ(gun->bullet.get(), w.findTemplate("Bullet"));
        }
    };
    {
        // Both halves share the checks in expectBuilt(), so the trace tells which half a failure
        // belongs to.
        SCOPED_TRACE("the Content goes first");
        auto c = std::make_unique<Content>();
        load(*c);
        ASSERT_TRUE(c->install(world, errors));
        // Destroyed after install() but before any scene is built, so the world can draw only on
        // what it keeps alive itself.
        c.reset();
        expectBuilt(world);
    }
    {
        SCOPED_TRACE("the world goes first");
        Content c;
        load(c);
        auto first = std::make_unique<World>();
        ASSERT_TRUE(c.install(*first, errors));
        expectBuilt(*first);
        // The first world is gone before the second is created. The Content, which read its texts
        // only once, has to serve both.
        first.reset();
        World second;
        ASSERT_TRUE(c.install(second, errors));
        expectBuilt(second);
    }
}

TEST_F(ContentTest, ErrorsNameTheFileAndTheJsonPath) {
    struct Case {
        const char* text;
        // A part of the first error, not the whole message.
        const char* expected;
    };
    const Case cases[] = {
        {R"({"name": "s", "objects": [{"name": "A", "components": [{"type": "Gun", "bulets": 2}]}]})",
         "bad.json: /objects/0/components/0/bulets: unknown field 'bulets' of Gun"},
        {R"({"name": "s", "objects": [{"name": "A", "components": [{"type": "Gunn"}]}]})",
         "bad.json: /objects/0/components/0/type: unknown component type 'Gunn'"},
        {R"({"name": "s", "objects": [{"name": "A", "components": [{"type": "Gun", "bullets": "many"}]}]})",
         "bad.json: /objects/0/components/0/bullets: expected a whole number, got string"},
        {R"({"name": "s", "objects": [{"name": "A", "components": [{"type": "Gun", "muzzle": "A/Nope"}]}]})",
         "bad.json: /objects/0/components/0/muzzle: dangling reference: no object 'A/Nope'"},
        {R"({"name": "s", "objects": [{"name": "A", "components": [{"type": "Gun", "bullet": {"template": "X"}}]}]})",
         "bad.json: /objects/0/components/0/bullet: dangling reference: no template 'X'"},
        {R"({"name": "s", "objects": [{"name": "A", "colour": 1}]})",
         "bad.json: /objects/0/colour: unknown field 'colour' of an object"},
        {R"({"name": "s", "objects": [{"name": "A", "components": [{"type": "Gun",
            "onEmpty": [{"target": "A", "component": "Gun", "method": "Reload"}]}]}]})",
         "bad.json: /objects/0/components/0/onEmpty/0/method: Gun has no operation 'Reload'"},
        {"{ not json", "bad.json: not valid JSON"},
    };
    for (const Case& c : cases) {
        // A new World and Content for each case, because nearly all the texts define a scene with
        // the same name, "s".
        World w;
        Content ct;
        std::vector<std::string> errs;
        // A mistake may come out while reading, installing or building, and && stops at the first
        // stage that fails. The result of checkScenes() isn't needed, as errs is what gets
        // checked.
        if (ct.loadText("bad.json", c.text, errs) && ct.install(w, errs)) ct.checkScenes(w, errs);
        // Guards errs[0] on the next line.
        ASSERT_FALSE(errs.empty()) << c.text;
        EXPECT_NE(errs[0].find(c.expected), std::string::npos) << errs[0];
    }
}

TEST_F(ContentTest, CheckingScenesRunsNothing) {
    ASSERT_TRUE(content.loadText("s.json", R"({"name": "s", "objects": [{"name": "A", "components": [{"type": "Gun"}]}]})", errors));
    ASSERT_TRUE(content.install(world, errors));
    EXPECT_TRUE(content.checkScenes(world, errors));
    // checkScenes() has built the scene to check it, yet its object "A" must not be in the world
    // afterwards.
    EXPECT_EQ(world.find("A"), nullptr);
}

TEST_F(ContentTest, CheckingTwoScenesInOneWorldLeavesNothingBehind) {
    // Components of a checked scene never run, yet must leave the dispatch lists when the
    // check drops them (a second check walks those lists again).
    struct Ticker : Component {
        // The body can stay empty: the test needs a component with a frame callback, not anything
        // it does.
        void onFrame() override {}
    };
    // A static local is initialised once per process, so repeating the test doesn't register the
    // type again.
    static const int registered = registerComponentType<Ticker>("Ticker");
    (void)registered;
    // The only % is the scene's name. Filled in, the text is about 80 characters long, well within
    // the 256 of each buffer.
    const char* scene = R"({"name": "%s", "objects": [{"name": "A", "components": [{"type": "Ticker"}]}]})";
    char a[256], b[256];
    std::snprintf(a, sizeof a, scene, "one");
    std::snprintf(b, sizeof b, scene, "two");
    ASSERT_TRUE(content.loadText("a.json", a, errors));
    ASSERT_TRUE(content.loadText("b.json", b, errors));
    ASSERT_TRUE(content.install(world, errors));
    EXPECT_TRUE(content.checkScenes(world, errors));
    EXPECT_TRUE(content.checkScenes(world, errors));
    // Runs frames after both checks, when a component left in a dispatch list would be reached.
    world.frames(2, 1.0 / 60);
    EXPECT_EQ(world.componentCount(), 0);
}

TEST_F(ContentTest, SceneFragmentsAreSplicedInPlaceAndReportUnderTheirOwnName) {
    namespace fs = std::filesystem;
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("vorsilt_fragments_" + std::to_string(::getpid()));
    fs::create_directories(dir / "sc_T");
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the loader opens the file.
    auto write = [&](const fs::path& p, const std::string& text) { std::ofstream(dir / p) << text; };
    // The panel is spliced between two siblings; its button refers to an object of the
    // main file and the main file's manager to an object of the fragment.
    write("sc_T/panel.json", R"({"objects": [
        {"name": "Panel", "components": [{"type": "Gun", "muzzle": "Root/Before"}],
         "children": [{"include": "sc_T/inner.json"}]}]})");
    // panel.json lies in sc_T itself and still includes "sc_T/inner.json": include paths start at
    // the main scene's folder, not at the fragment's.
    write("sc_T/inner.json", R"({"objects": [{"name": "Inner"}, {"name": "Inner2"}]})");
    const std::string scene = R"({"name": "sc_T", "objects": [
        {"name": "Root", "children": [{"name": "Before"}, {"include": "sc_T/panel.json"}, {"name": "After"}]},
        {"name": "Manager", "components": [{"type": "Gun", "muzzle": "Root/Panel/Inner2"}]}]})";
    // The main scene is never written to disk. Its path only tells where to look for includes and
    // which name errors carry.
    ASSERT_TRUE(content.loadText((dir / "sc_T.json").string(), scene, errors)) << errors.front();
    ASSERT_TRUE(content.install(world, errors));
    world.loadScene("sc_T");
    world.frame(1.0 / 60);
    Object* root = world.find("Root");
    ASSERT_NE(root, nullptr);
    // Before, Panel and After: the include entry itself leaves no object behind. The count must
    // hold before child(1) and child(2) are read.
    ASSERT_EQ(root->childCount(), 3);
    EXPECT_EQ(root->child(1)->name, "Panel");
    EXPECT_EQ(root->child(2)->name, "After");
    // "Root/Before" is a path from the top of the whole scene, although it is written in a
    // fragment.
    EXPECT_EQ(root->findChild("Panel")->getComponent<Gun>()->muzzle.get(), root->findChild("Before"));
    // The path crosses two fragments, and Inner2 is the second object of its own, so an include
    // brings in more than the first object.
    EXPECT_EQ(world.find("Manager")->getComponent<Gun>()->muzzle.get(), root->findChild("Panel/Inner2"));

    struct Case {
        // The text written to sc_T/bad.json, the path the main scene includes, and a part of the
        // first error.
        std::string fragment, include, expected;
    };
    // A mistake inside a fragment is reported under the fragment's name, with a path that starts
    // again at /objects/0. An include that can't be followed is reported by the file that asks for
    // it, here s.json.
    const Case cases[] = {
        {R"({"objects": [{"name": "A", "components": [{"type": "Gun", "bulets": 1}]}]})", "sc_T/bad.json",
         "bad.json: /objects/0/components/0/bulets: unknown field"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Gun", "muzzle": "Nope"}]}]})", "sc_T/bad.json",
         "bad.json: /objects/0/components/0/muzzle: dangling reference"},
        {R"({"objects": []})", "sc_T/missing.json", "s.json: /objects/0/include"},
        {R"({"objects": []})", "../outside.json", "s.json: /objects/0/include: '../outside.json' is not"},
        {R"({"objects": [{"include": "sc_T/bad.json"}]})", "sc_T/bad.json", "an include cycle: s.json -> bad.json -> bad.json"},
        {R"({"name": "x"})", "sc_T/bad.json", "bad.json: /: a scene fragment is"},
    };
    for (const Case& c : cases) {
        // Opening the stream empties the file first, so each case replaces the fragment of the one
        // before.
        write("sc_T/bad.json", c.fragment);
        World w;
        Content ct;
        std::vector<std::string> errs;
        const std::string text = R"({"name": "s", "objects": [{"include": ")" + c.include + R"("}]})";
        if (ct.loadText((dir / "s.json").string(), text, errs) && ct.install(w, errs)) ct.checkScenes(w, errs);
        ASSERT_FALSE(errs.empty()) << c.fragment;
        EXPECT_NE(errs[0].find(c.expected), std::string::npos) << errs[0];
    }
    // What tells the two apart here is the "name": a scene has one, a fragment has only "objects".
    EXPECT_TRUE(Content::isFragmentText(R"({"objects": []})"));
    EXPECT_FALSE(Content::isFragmentText(R"({"name": "s", "objects": []})"));
    fs::remove_all(dir);
}
