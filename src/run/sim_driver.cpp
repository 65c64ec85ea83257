// The simulator's players: start runs from the menu's buttons, put the finger down once a
// run and tell when it is over. The still finger only holds it there; the dodging bot
// (run/bot_driver.h) drags it.
#include <nlohmann/json.hpp>

#include "platform/camera.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/widgets/button.h"
#include "platform/widgets/pointer.h"
#include "powerups/power_up_manager.h"
#include "progression/acheivements.h"
#include "run/bot_driver.h"
#include "run/keys.h"
#include "run/loss_conditions.h"
#include "run/ship_movement.h"
#include "run/sim_driver.h"
#include "run/stats.h"
#include "run/tags.h"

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

class FingerDriver : public SimDriver {
public:
    static constexpr int kMaxMenuFrames = 60 * 30;
    static constexpr int kPressRetryFrames = 60;
    // Without a bot the finger stays where it went down.
    // `liftEvery` > 0: every that many frames of steering the finger lifts (the run pauses),
    // comes back half a second later and drags to resume, as a phone player's does.
    explicit FingerDriver(std::unique_ptr<DodgingBot> bot, int liftEvery = 0)
        : bot_(std::move(bot)), liftEvery_(liftEvery) {}

    void beginRun(engine::World& w, int runIndex) override {
        startRun(w, runIndex);
        for (int i = 0; i < 600 && w.scene().name() != names::sc_Game; ++i) w.frame(1.0 / 60);
    }

    void startRun(engine::World& w, int runIndex) override {
        gameOversAtStart_ = Stats::gameOverCalls;
        started_ = false;
        wantRun_ = true;
        pressWait_ = 0;
        finger_ = false;
        tapping_ = false;
        runFrames_ = 0;
        sinceLift_ = 0;
        lifted_ = 0;
        kinds_.clear();
        if (bot_) bot_->beginRun(w.random().seed(), runIndex);
    }

    void beforeFrame(engine::World& w) override {
        if (w.scene().name() == names::sc_Menu) ++menuFrames_;
        if (w.scene().name() != names::sc_Game) {
            if (finger_) {
                w.input().fingerUp(0);
                finger_ = false;
            }
            // From the menu, press the button that starts the next run, once: a press
            // restarts the scene's background load.
            if (wantRun_ && --pressWait_ <= 0 && pressStart(w)) pressWait_ = kPressRetryFrames;
            return;
        }
        if (!started_) countKillsFrom(w);
        started_ = true;
        wantRun_ = false;
        // The run's first frame brings up what it shows first (the how-to-play panel).
        if (++runFrames_ < 2) return;
        menuFrames_ = 0;
        // Close the how-to-play panel as a player would: lift the finger and tap its button
        // (through the input, so a replay of the run sees the same).
        if (engine::Object* how = w.find("HowToPlay")) {
            std::vector<engine::Button*> buttons;
            how->getComponentsInChildren(buttons);
            if (!buttons.empty()) {
                if (finger_) {
                    w.input().fingerUp(0);
                    finger_ = false;
                } else if (!tapping_) {
                    w.input().fingerDown(0, engine::screenCenterOf(buttons.front()->object()));
                    tapping_ = true;
                } else {
                    w.input().fingerUp(0);
                    tapping_ = false;
                }
                return;
            }
        }
        if (!finger_) {
            engine::Vec2 px{w.screen().width * 0.5f, w.screen().height * 0.3f};
            if (engine::Camera* cam = engine::Camera::main()) px = cam->worldToScreenPoint({0, -3, 0}).xy();
            w.input().fingerDown(0, px);
            finger_ = true;
            fingerAt_ = px;
            return;
        }
        if (liftEvery_ > 0 && !LossConditions::hasLost && lift(w)) return;
        if (!bot_ || LossConditions::hasLost) return;
        engine::Object* ship = w.findWithTag(tags::Player);
        auto* movement = ship ? ship->getComponent<ShipMovement>() : nullptr;
        if (!movement || !movement->startMovementFinished) return;
        const float dt = w.time().unscaledDeltaTime > 0 ? w.time().unscaledDeltaTime : 1.0f / 60;
        const engine::Vec2 next = bot_->steer(w, *ship, fingerAt_, dt);
        if (next.x != fingerAt_.x || next.y != fingerAt_.y) {
            w.input().fingerMove(0, next);
            fingerAt_ = next;
        }
    }

    bool runOver(engine::World& w) override {
        // The menu has opened its panel once it has run a frame.
        if (!started_ || w.scene().name() != names::sc_Menu || menuFrames_ < 2) return false;
        if (!activePanel(w)) return false;
        // A player watches the end panel's mission texts (and is paid) before playing again.
        return Acheivements::textQueue.empty() || menuFrames_ > kMaxMenuFrames;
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
        line["currency"] = w.store().getInt(keys::currency);
        line["missionsCompleted"] = w.store().getInt(keys::acheivementscompleted);
        nlohmann::ordered_json kills = nlohmann::ordered_json::object();
        for (const auto& [kind, before] : kinds_) kills[kind] = w.store().getInt(keys::killCounter(kind)) - before;
        line["kills"] = std::move(kills);
        const LossConditions::LastHit& hit = LossConditions::lastHit;
        if (hit.tag.empty()) line["causeOfDeath"] = nullptr;
        else line["causeOfDeath"] = {{"tag", hit.tag}, {"name", hit.name}, {"path", hit.path}};
    }

private:
    // True while a lift is under way: this frame's input is the lift's.
    bool lift(engine::World& w) {
        if (lifted_ == 0 && ++sinceLift_ < liftEvery_) return false;
        sinceLift_ = 0;
        ++lifted_;
        if (lifted_ == 1) w.input().fingerUp(0);
        else if (lifted_ == 30) w.input().fingerDown(0, fingerAt_);
        else if (lifted_ > 30 && lifted_ < 34) {
            fingerAt_.x += liftSide_;  // a short drag, longer than PauseAndSettings' resume travel
            w.input().fingerMove(0, fingerAt_);
        } else if (lifted_ >= 34) {
            lifted_ = 0;
            liftSide_ = -liftSide_;
            return false;
        }
        return true;
    }

    static bool pressStart(engine::World& w) {
        engine::Object* panel = activePanel(w);
        engine::Button* b = panel ? startButton(*panel) : nullptr;
        if (b) b->press();
        return b != nullptr;
    }

    // The run's kills are the rise of the record's kill counters, kind by kind, for the
    // kinds the run's power-up manager knows.
    void countKillsFrom(engine::World& w) {
        kinds_.clear();
        engine::Object* gm = w.find(names::GameManager);
        auto* manager = gm ? gm->getComponent<PowerUpManager>() : nullptr;
        if (!manager) return;
        for (const auto& entry : manager->EnemyNamePowerUpDictionary)
            kinds_.emplace_back(entry.first, w.store().getInt(keys::killCounter(entry.first)));
    }

    std::unique_ptr<DodgingBot> bot_;
    int gameOversAtStart_ = 0;
    bool started_ = false;
    bool wantRun_ = false;  // press the menu's start button when it shows
    int pressWait_ = 0;     // frames until the start button may be pressed again
    bool finger_ = false;
    bool tapping_ = false;  // a tap on the how-to-play panel's button is under way
    int runFrames_ = 0;
    engine::Vec2 fingerAt_;
    int liftEvery_ = 0;
    int sinceLift_ = 0;
    int lifted_ = 0;  // frames into a lift, 0 when none
    float liftSide_ = 20;  // pixels a frame: the first one already resumes (1.5 % of 960)
    int menuFrames_ = 0;
    std::vector<std::pair<std::string, int>> kinds_;  // kind -> its kill counter at run start
};

const int installed = [] {
    setSimDriverFactory(
        [](const std::string& name) -> std::unique_ptr<SimDriver> {
            if (name == "still") return std::make_unique<FingerDriver>(nullptr);
            if (name == "default" || name == "dodge") return std::make_unique<FingerDriver>(std::make_unique<DodgingBot>());
            if (name == "lifts") return std::make_unique<FingerDriver>(std::make_unique<DodgingBot>(), 60 * 6);
            return nullptr;
        },
        {"default", "dodge", "still", "lifts"});
    return 0;
}();

SimDriverFactory& driverFactory() {
    static SimDriverFactory f;
    return f;
}

std::vector<std::string>& driverNames() {
    static std::vector<std::string> names;
    return names;
}

}  // namespace

void setSimDriverFactory(SimDriverFactory f, std::vector<std::string> names) {
    driverFactory() = std::move(f);
    driverNames() = std::move(names);
}

const std::vector<std::string>& simDriverNames() { return driverNames(); }

void SimDriver::playFrame(engine::World& world) {
    if (runsStarted_ == 0 || runOver(world)) startRun(world, runsStarted_++);
    beforeFrame(world);
}

std::unique_ptr<SimDriver> makeSimDriver(const std::string& botName) {
    return driverFactory() ? driverFactory()(botName) : nullptr;
}

}  // namespace vorsilt
