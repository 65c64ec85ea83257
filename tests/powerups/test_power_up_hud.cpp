// The power-up icon row, the lifetime counter labels and the bomb warning flashes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "enemies/enemy_health.h"
#include "platform/camera.h"
#include "platform/log.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "powerups/bomber_dronescollected.h"
#include "powerups/bombflash_ui.h"
#include "powerups/inner_circle_bomb_flash.h"
#include "powerups/laser_drones_collected.h"
#include "powerups/missile_drones_collected.h"
#include "powerups/power_up_icon_layout_group.h"
#include "powerups/power_up_manager.h"
#include "powerups/power_ups_collected.h"
#include "powerups/shield.h"
#include "progression/background_manager.h"
#include "run/keys.h"
#include "platform/widgets/rect_transform.h"
#include "run/tags.h"

using namespace engine;
using namespace vorsilt;

namespace {

constexpr double kFrame = 1.0 / 64;

// The tally and the shield count are static, so they are reset for each test before anything is
// built.
struct HudRig {
    World world;
    HudRig() { resetSharedState(); }

    // A hidden row with one icon per name, each with its "Text" child.
    Object& iconRow(const std::vector<std::string>& names) {
        Object& row = world.createObject("PowerUpIcons");
        // Hidden before the layout component is added, so the row is built by the test's own
        // setActive(true), after the tally has been filled in.
        row.setActive(false);
        row.addComponent<PowerUpIconLayoutGroup>();
        for (const std::string& n : names) {
            Object& icon = world.createObject(n, &row);
            // The text "scene" is a marker: a label that still shows it has not been touched by
            // the row.
            world.createObject("Text", &icon).addComponent<Text>().text = "scene";
        }
        return row;
    }
    // Follows the lookups without checks, so the name must belong to an icon that still has its
    // "Text" child.
    static std::string countOf(Object& row, const char* name) {
        return row.findChild(name)->findChild("Text")->getComponent<Text>()->text;
    }
};

class PowerUpHudTest : public ::testing::Test, protected HudRig {};

}  // namespace

TEST_F(PowerUpHudTest, IconRowShowsTheTallyWithShieldsRecountedAndNoWave) {
    Object& row = iconRow({"Shield", "+ Bullet", "Laser Drone", "Wave", "Magnet", "Faster Fire"});
    row.findChild("Wave")->setActive(false);
    // Two rings stand against a tally of 5, so the label shows which of the two numbers the row
    // uses.
    for (int i = 0; i < 2; ++i) world.createObject("Ring").setTag(tags::Shield);
    PowerUpManager::numberOfEachPowerup = {{"Shield", 5}, {"+ Bullet", 1}, {"Laser Drone", 3}, {"Wave", 4},
                                           {"Magnet", 0}};
    row.setActive(true);

    EXPECT_EQ(Shield::numShields, 2);
    // The recount is also written back into the tally, not merely shown.
    EXPECT_EQ(PowerUpManager::numberOfEachPowerup["Shield"], 2);
    EXPECT_EQ(countOf(row, "Shield"), "x2") << "rings in place, not shields taken";
    // A single pickup shows its icon without a number; the multiplier starts at 2.
    EXPECT_EQ(countOf(row, "+ Bullet"), "");
    EXPECT_EQ(countOf(row, "Laser Drone"), "x3");
    EXPECT_FALSE(row.findChild("Magnet")->activeSelf()) << "a count of 0 hides the icon";
    EXPECT_FALSE(row.findChild("Wave")->activeSelf()) << "no icon for the wave";
    EXPECT_EQ(countOf(row, "Wave"), "scene");
    EXPECT_EQ(countOf(row, "Faster Fire"), "scene") << "not in the tally: as laid out";

    // Rebuilt only when shown again.
    PowerUpManager::numberOfEachPowerup["+ Bullet"] = 2;
    world.frame(kFrame);
    EXPECT_EQ(countOf(row, "+ Bullet"), "");
    row.setActive(false);
    row.setActive(true);
    EXPECT_EQ(countOf(row, "+ Bullet"), "x2");
}

TEST_F(PowerUpHudTest, IconsShownArePackedInCentredRows) {
    Object& row = iconRow({"+ Damage", "Faster Fire", "+ Bullet", "Magnet"});
    auto& layout = *row.getComponent<PowerUpIconLayoutGroup>();
    // Icon x is (column - (icons in row - 1) / 2) * 80: two icons stand at -40 and 40, a lone one
    // at 0. Each further row is 80 lower.
    layout.spacing = 80;
    layout.perRow = 2;
    for (int i = 0; i < row.childCount(); ++i) row.child(i)->addComponent<RectTransform>();
    // The icon with a count of 0 sits between two visible ones, where a gap would show up in the
    // second column.
    PowerUpManager::numberOfEachPowerup = {{"+ Damage", 1}, {"Faster Fire", 0}, {"+ Bullet", 2}, {"Magnet", 1}};
    row.setActive(true);
    auto at = [&](const char* n) { return row.findChild(n)->getComponent<RectTransform>()->anchoredPosition; };
    // "Faster Fire" is hidden and leaves no gap: two in the first row, one centred below.
    EXPECT_EQ(at("+ Damage"), (Vec2{-40, 0}));
    EXPECT_EQ(at("+ Bullet"), (Vec2{40, 0}));
    EXPECT_EQ(at("Magnet"), (Vec2{0, -80}));
}

TEST_F(PowerUpHudTest, MissingIconOrTextIsReportedAndTheRestStillShows) {
    Object& row = iconRow({"+ Bullet", "Magnet"});
    world.destroy(*row.findChild("Magnet")->findChild("Text"));
    // Lets the destroyed label go before the row is shown, without advancing time.
    world.frame(0);
    // One name has no icon, one has an icon without a label and one is complete, so both reports
    // and an ordinary count come from a single pass.
    PowerUpManager::numberOfEachPowerup = {{"Bouncing Bullets", 1}, {"Magnet", 2}, {"+ Bullet", 3}};
    LogCapture log;
    row.setActive(true);
    EXPECT_TRUE(log.contains("no icon child \"Bouncing Bullets\""));
    EXPECT_TRUE(log.contains("icon \"Magnet\" has no \"Text\" child"));
    EXPECT_EQ(countOf(row, "+ Bullet"), "x3");
    EXPECT_TRUE(row.findChild("Magnet")->activeSelf());
    EXPECT_EQ(PowerUpIconLayoutGroup::countText(1), "");
    EXPECT_EQ(PowerUpIconLayoutGroup::countText(12), "x12");
}

TEST_F(PowerUpHudTest, CounterLabelsShowTheirKeyOnceItIsAboveZero) {
    struct Case {
        const char* key;
        // A plain function pointer, which lambdas without captures convert to. Their return type
        // is spelled out because a deduced one would drop the reference and return a component by
        // value.
        Component& (*add)(Object&);
    };
    const Case cases[] = {
        {keys::powerupscollected, [](Object& o) -> Component& { return o.addComponent<PowerUpsCollected>(); }},
        {keys::laserdronescollected, [](Object& o) -> Component& { return o.addComponent<LaserDronesCollected>(); }},
        {keys::missiledronescollected,
         [](Object& o) -> Component& { return o.addComponent<MissileDronesCollected>(); }},
        {keys::bomberdronescollected, [](Object& o) -> Component& { return o.addComponent<BomberDronescollected>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Labels from earlier cases stay in the world, but each case uses its own key, so storing
        // 7 for one leaves the later labels at 0.
        Object& label = world.createObject("Label");
        label.addComponent<Text>().text = "-";
        c.add(label);
        world.frame(kFrame);
        EXPECT_EQ(label.getComponent<Text>()->text, "-") << "0 leaves the label as laid out";
        world.store().setInt(c.key, 7);
        world.frame(kFrame);
        EXPECT_EQ(label.getComponent<Text>()->text, "7");
    }
    LogCapture log;
    // Has no Text beside it, so the label component must report that and carry on through both
    // frames.
    PowerUpsCollected& bare = world.createObject("Bare").addComponent<PowerUpsCollected>();
    world.frames(2, kFrame);
    EXPECT_TRUE(log.contains("no Text")) << bare.name();
}

namespace {

// Frame-by-frame runs of the flash's colours: {colour, frames}.
template <class GetColor>
std::vector<std::pair<Color, int>> colourRuns(World& world, int frames, GetColor get) {
    // Each colour change opens a new run with length 0, and the increment below then counts the
    // current frame. Black, black, red gives {black, 2}, {red, 1}, and the lengths add up to the
    // number of frames.
    std::vector<std::pair<Color, int>> runs;
    for (int f = 0; f < frames; ++f) {
        world.frame(kFrame);
        const Color c = get();
        // The empty check must come first, since calling back() on an empty vector is undefined.
        if (runs.empty() || !(runs.back().first == c)) runs.push_back({c, 0});
        ++runs.back().second;
    }
    return runs;
}

}  // namespace

TEST_F(PowerUpHudTest, BombFlashShowsContrastForOneStepAndRedForAboutTwo) {
    BackgroundManager::BGColor = Color::white();
    Object& flash = world.createObject("InnerCircle");
    auto& sprite = flash.addComponent<SpriteRenderer>();
    // One step is 0.25 s, or 16 frames: the contrast colour is held for one step and red for two.
    flash.addComponent<InnerCircleBombFlash>().startSwitch = 0.25f;
    const auto runs = colourRuns(world, 64 * 3, [&] { return sprite.color; });
    // Four runs are read below. After the first, they last 0.5, 0.25 and 0.5 s, so all of them end
    // well within the 3 s and none is cut short by the end of the recording.
    ASSERT_GE(runs.size(), 4u);
    EXPECT_EQ(runs[0].first, Color::black());
    EXPECT_EQ(runs[1].first, Color::red());
    EXPECT_EQ(runs[2].first, Color::black());
    // The first run's length is left unchecked; this is the first contrast run that begins with a
    // switch from red. Two frames of slack cover switches that fall between frames.
    EXPECT_NEAR(runs[2].second * kFrame, 0.25, 2 * kFrame);
    EXPECT_NEAR(runs[1].second * kFrame, 0.5, 2 * kFrame);
    EXPECT_NEAR(runs[3].second * kFrame, 0.5, 2 * kFrame);
}

TEST_F(PowerUpHudTest, BombFlashShrinksOnlyOnceItsEnemyHasNoHealth) {
    Object& enemy = world.createObject("Bombers(Clone)");
    auto& health = enemy.addComponent<EnemyHealth>();
    health.setEnabled(false);  // only its hit points matter here
    // The flash must be a child of the enemy, because it is the parent's health that decides when
    // it shrinks.
    Object& flash = world.createObject("InnerCircle", &enemy);
    flash.addComponent<SpriteRenderer>();
    flash.addComponent<InnerCircleBombFlash>();
    health.currentHealth = 10;
    world.frames(10, kFrame);
    EXPECT_EQ(flash.localScale().x, 1);
    health.currentHealth = 0;
    world.frames(64, kFrame);
    EXPECT_LT(flash.localScale().x, 0.3f);
    // One second after the health reaches 0 the flash is under a third of its size but has not yet
    // vanished or turned negative.
    EXPECT_GT(flash.localScale().x, 0);
}

TEST_F(PowerUpHudTest, InterfaceFlashTakesItsContrastFromTheCameraBackground) {
    Object& camObj = world.createObject("Main Camera");
    camObj.setTag(tags::MainCamera);
    auto& cam = camObj.addComponent<Camera>();
    struct Case {
        Color background, contrast;
    };
    // The dark blue is far from black, yet its contrast is white, so the choice goes by
    // brightness. BackgroundManager::BGColor is not changed between the cases, which leaves the
    // camera as the source.
    for (const Case& c : {Case{Color::white(), Color::black()}, Case{{0.05f, 0.05f, 0.3f, 1}, Color::white()}}) {
        cam.backgroundColor = c.background;
        Object& flash = world.createObject("BombWarning");
        auto& sprite = flash.addComponent<SpriteRenderer>();
        flash.addComponent<bombflashUI>().startSwitch = 0.25f;
        // One second is enough for the opening contrast step and the switch to red, the two runs
        // that are checked.
        const auto runs = colourRuns(world, 64, [&] { return sprite.color; });
        ASSERT_GE(runs.size(), 2u);
        EXPECT_EQ(runs[0].first, c.contrast);
        EXPECT_EQ(runs[1].first, Color::red());
        EXPECT_EQ(flash.localScale().x, 1) << "never shrinks";
        world.destroy(flash);
    }
}
