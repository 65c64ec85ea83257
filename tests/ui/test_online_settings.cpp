// Settings' "Online" card: hidden offline; online it sets the player's name on the server
// and moves progress by a one-time code, asking before a code's progress replaces this
// device's and keeping the replaced progress aside.
#include <gtest/gtest.h>

#include <string>

#include "game.h"
#include "platform/content.h"
#include "platform/log.h"
#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/services/http.h"
#include "platform/services/online.h"
#include "platform/shared_state.h"
#include "platform/store.h"
#include "platform/widgets/button.h"
#include "platform/widgets/input_field.h"
#include "platform/widgets/pointer.h"
#include "run/keys.h"
#include "run/tags.h"
#include "ui/online_settings.h"
#include "support/shipped_game.h"

using namespace engine;
using namespace vorsilt;

namespace {

// Drives the shipped menu with simulated clicks while a scripted transport plays the server, so
// the test decides what is answered and when. A test that needs the server calls goOnline before
// openMenu; the offline one leaves it out and finds no card. From there a step is a press, a
// request that is inspected or answered, a few frames for the result to arrive, and a look at the
// status line and the store.
constexpr double kFrame = 1.0 / 60;

class OnlineSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSharedState();
        ASSERT_TRUE(loadShippedGame(world, content));
        world.store().setString(keys::menuPanel, "Title");
    }
    void TearDown() override { resetSharedState(); }
    void goOnline() {
        // The player is stored under the server's address, which has to match o.server below.
        world.store().setString(onlinekeys::players, R"({"http://127.0.0.1:1": {"id": "p-1", "secret": "s3cret"}})");
        auto t = std::make_unique<ScriptedTransport>(world.services().callbacks());
        // Taken before the move below gives the transport away. The pointer stays null in a test
        // that skips goOnline, so such a test must not use it.
        transport = t.get();
        OnlineOptions o;
        o.server = "http://127.0.0.1:1";
        // The clock stands still at 0, so no time passes by it however many frames a test runs.
        o.clock = [] { return 0.0; };
        installOnlineGameService(world, std::move(t), o);
    }
    void openMenu() {
        world.loadScene(names::sc_Menu);
        world.frames(3, kFrame);
        Object* settings = findPath(world, "Canvas/Settings");
        ASSERT_NE(settings, nullptr);
        settings->setActive(true);
        world.frames(2, kFrame);
    }
    // False covers a missing object, one hidden by itself or by a parent, and a click that does
    // not land. The frames run only after a click that landed, so its effects are in place on
    // return.
    bool press(const std::string& path) {
        Object* o = findPath(world, path);
        if (!o || !o->activeInHierarchy() || !clickAt(world, screenCenterOf(*o))) return false;
        world.frames(2, kFrame);
        return true;
    }
    std::string status() {
        Object* o = findPath(world, "OnlineCard/Panel/Status");
        Text* t = o ? o->getComponent<Text>() : nullptr;
        return t ? t->text : "<no status>";
    }
    void type(const std::string& path, const std::string& s) {
        Object* o = findPath(world, path);
        ASSERT_NE(o, nullptr) << path;
        o->getComponent<InputField>()->setText(s);
    }

    LogCapture quiet;
    World world;
    Content content;
    ScriptedTransport* transport = nullptr;
};

TEST_F(OnlineSettingsTest, OfflineTheSettingsHaveNoOnlineButton) {
    // A failed ASSERT inside openMenu returns from that helper alone; this wrapper ends the test
    // as well.
    ASSERT_NO_FATAL_FAILURE(openMenu());
    EXPECT_FALSE(press("Canvas/Settings/Online"));
    EXPECT_EQ(findPath(world, "OnlineCard"), nullptr);
}

TEST_F(OnlineSettingsTest, TheNameIsCheckedThenSetOnTheServer) {
    goOnline();
    ASSERT_NO_FATAL_FAILURE(openMenu());
    ASSERT_TRUE(press("Canvas/Settings/Online"));
    ASSERT_NE(findPath(world, "OnlineCard"), nullptr);
    // Drops the requests made so far, so that next() below can only show one caused by the name
    // field.
    transport->sent.clear();

    type("OnlineCard/Panel/Name", "   ");
    ASSERT_TRUE(press("OnlineCard/Panel/SaveName"));
    EXPECT_EQ(status(), "The name is only spaces");
    // The blank name is refused on the device: no request is waiting.
    EXPECT_EQ(transport->next(), nullptr);

    type("OnlineCard/Panel/Name", "Ann");
    ASSERT_TRUE(press("OnlineCard/Panel/SaveName"));
    ASSERT_NE(transport->next(), nullptr);
    EXPECT_EQ(transport->next()->path, "/v1/players/me");
    transport->answer(200, "{}");
    world.frames(2, kFrame);
    EXPECT_EQ(status(), "Name saved");
    EXPECT_EQ(world.services().gameService().online()->playerName(), "Ann");
}

TEST_F(OnlineSettingsTest, ACodesProgressReplacesThisDevicesOnlyWhenThePlayerSaysSo) {
    goOnline();
    world.store().setInt("currency", 5);
    ASSERT_NO_FATAL_FAILURE(openMenu());
    ASSERT_TRUE(press("Canvas/Settings/Online"));
    transport->sent.clear();

    ASSERT_TRUE(press("OnlineCard/Panel/ShowCode"));
    ASSERT_NE(transport->next(), nullptr);
    EXPECT_EQ(transport->next()->path, "/v1/transfer");
    transport->answer(201, R"({"code": "QW12ER34"})");
    world.frames(2, kFrame);
    EXPECT_NE(status().find("QW12ER34"), std::string::npos) << status();

    // Each entry is a key, a type number and a value: here 1 goes with an integer and 3 with a
    // string.
    const std::string theirs = R"({"record": [["currency", 1, 9000], ["shipskin", 3, "Beta"]]})";
    type("OnlineCard/Panel/Code", "ab12cd34");
    ASSERT_TRUE(press("OnlineCard/Panel/UseCode"));
    transport->answer(200, theirs);
    world.frames(2, kFrame);
    ASSERT_NE(findPath(world, "ReplaceProgress"), nullptr) << "the player is asked first";
    EXPECT_EQ(world.store().getInt("currency"), 5);
    ASSERT_TRUE(press("ReplaceProgress/Panel/Close"));  // "Keep mine"
    EXPECT_EQ(world.store().getInt("currency"), 5);
    EXPECT_EQ(status(), "Nothing was changed");

    // The code is still in its field after the refusal, so it is not typed again, but this use
    // needs its own answer from the server.
    ASSERT_TRUE(press("OnlineCard/Panel/UseCode"));
    transport->answer(200, theirs);
    world.frames(2, kFrame);
    ASSERT_TRUE(press("ReplaceProgress/Panel/Replace"));
    world.frames(3, kFrame);
    EXPECT_EQ(world.store().getInt("currency"), 9000);
    EXPECT_EQ(world.store().getString("shipskin"), "Beta");
    // The copy set aside holds the old balance of 5 in the same key, type, value form.
    EXPECT_NE(world.store().getString(onlinekeys::replaced).find("[\"currency\",1,5]"), std::string::npos);
    EXPECT_EQ(world.scene().name(), names::sc_Menu);
}

}  // namespace
