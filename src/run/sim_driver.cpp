// The simulator's player: starts runs from the menu's buttons, holds the finger on the
// screen and tells when a run is over. The enemies' bot builds on this one.
#include <nlohmann/json.hpp>

#include "game.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/widgets/button.h"
#include "run/keys.h"
#include "run/loss_conditions.h"
#include "run/stats.h"
#include "run/tags.h"
#include "platform/camera.h"

namespace vorsilt {
namespace {

engine::Object* activePanel(engine::World& w) {
    for (const char* name : {"End", "Title", "Shop", "Upgrades"})
        if (engine::Object* p = w.find(name)) return p;
    return nullptr;
}

// The first active, interactable button below `root` whose click starts a run.
engine::Button* startButton(engine::Object& root) {
    std::vector<engine::Button*> buttons;
    root.getComponentsInChildren(buttons);
    for (engine::Button* b : buttons) {
        if (!b->isInteractable()) continue;
        for (const auto& c : b->onClick.calls)
            if (c.method == "LoadGame") return b;
    }
    return nullptr;
}

class StillFingerDriver : public SimDriver {
public:
    void beginRun(engine::World& w, int) override {
        gameOversAtStart_ = Stats::gameOverCalls;
        started_ = false;
        finger_ = false;
        // From the menu, press the button that starts the next run.
        for (int i = 0; i < 600 && w.scene().name() != names::sc_Game; ++i) {
            if (engine::Object* panel = activePanel(w))
                if (engine::Button* b = startButton(*panel)) b->press();
            w.frame(1.0 / 60);
        }
    }

    void beforeFrame(engine::World& w) override {
        if (w.scene().name() == names::sc_Menu) ++menuFrames_;
        if (w.scene().name() != names::sc_Game) {
            if (finger_) {
                w.input().fingerUp(0);
                finger_ = false;
            }
            return;
        }
        started_ = true;
        menuFrames_ = 0;
        // Close the how-to-play panel as a player would.
        if (engine::Object* how = w.find("HowToPlay")) {
            std::vector<engine::Button*> buttons;
            how->getComponentsInChildren(buttons);
            if (!buttons.empty()) buttons.front()->press();
        }
        if (!finger_) {
            engine::Vec2 px{w.screen().width * 0.5f, w.screen().height * 0.3f};
            if (engine::Camera* cam = engine::Camera::main()) px = cam->worldToScreenPoint({0, -3, 0}).xy();
            w.input().fingerDown(0, px);
            finger_ = true;
        }
    }

    bool runOver(engine::World& w) override {
        // The menu has opened its panel once it has run a frame.
        if (!started_ || w.scene().name() != names::sc_Menu || menuFrames_ < 2) return false;
        return activePanel(w) != nullptr;
    }

    void describeRun(engine::World& w, nlohmann::ordered_json& line) override {
        line["ship"] = w.store().getString(keys::shipskin);
        line["score"] = Stats::score;
        line["timeLived"] = Stats::timeLived;
        line["enemiesDestroyed"] = Stats::enemiesDestroyed;
        line["bulletsFired"] = Stats::bulletsFired;
        line["powerUpsCollected"] = Stats::powerUpsCollected;
        line["diamondsCollected"] = Stats::diamondsCollected;
        line["voidRushesComplete"] = Stats::voidRushesComplete;
        line["gameOverCalls"] = Stats::gameOverCalls - gameOversAtStart_;
        engine::Object* p = activePanel(w);
        line["endPanel"] = p ? p->name : "";
    }

private:
    int gameOversAtStart_ = 0;
    bool started_ = false;
    bool finger_ = false;
    int menuFrames_ = 0;
};

const int installed = [] {
    setSimDriverFactory([](const std::string&) { return std::make_unique<StillFingerDriver>(); });
    return 0;
}();

}  // namespace
}  // namespace vorsilt
