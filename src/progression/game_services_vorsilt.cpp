/*
 * Connects the menu to the platform's game service: it starts sign-in, listens for the outcome
 * while enabled, and opens the leaderboards on request. A successful sign-in is logged and unlocks
 * the connect achievement, while a failed one is only logged.
 */
#include "progression/game_services_vorsilt.h"

#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "platform/services/services.h"
#include "run/scores_board.h"

namespace vorsilt {

void GameServicesVorsilt::onCreate() { world().services().gameService().initialize(); }

void GameServicesVorsilt::onEnable() {
    engine::GameService& service = world().services().gameService();
    // Owned by this component, so a menu torn down without onDisable is never called.
    succeededId_ = service.signInSucceeded().add([this] { OnUserLoginSucceeded(); }, this);
    failedId_ = service.signInFailed().add([this] { OnUserLoginFailed(); }, this);
}

void GameServicesVorsilt::onDisable() {
    engine::GameService& service = world().services().gameService();
    // The ids stored by onEnable pick out exactly this component's two listeners; zeroing them
    // afterwards returns both fields to their initial state.
    service.signInSucceeded().remove(succeededId_);
    service.signInFailed().remove(failedId_);
    succeededId_ = failedId_ = 0;
}

void GameServicesVorsilt::OnUserLoginSucceeded() {
    engine::logLine("User logged in successfully.");
    world().services().gameService().unlockAchievement(kConnectAchievement);
}

void GameServicesVorsilt::OnUserLoginFailed() { engine::logLine("User login failed."); }

void GameServicesVorsilt::openLeaderboard() {
    engine::GameService& service = world().services().gameService();
    // A request made before the service is initialized only starts sign-in, so the leaderboard
    // needs a second request.
    if (!service.isInitialized()) {
        service.initialize();  // signs in; shows nothing now
        return;
    }
    // Online, the service's leaderboard is the Scores screen's board of everyone.
    if (service.online())
        if (ScoresBoard* board = world().findObjectOfType<ScoresBoard>()) {
            // Reached only when online with a ScoresBoard in the world; if either is missing,
            // control falls through to the service's own display.
            board->show(ScoresBoard::Everyone);
            return;
        }
    service.showLeaderboard("");  // every leaderboard
}

void GameServicesVorsilt::reflect(engine::Reflect<GameServicesVorsilt>& r) {
    r.method("openLeaderboard", &GameServicesVorsilt::openLeaderboard)
        .method("OnUserLoginSucceeded", &GameServicesVorsilt::OnUserLoginSucceeded)
        .method("OnUserLoginFailed", &GameServicesVorsilt::OnUserLoginFailed);
}

VORSILT_REGISTER(GameServicesVorsilt);

}  // namespace vorsilt
