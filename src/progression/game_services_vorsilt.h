#pragma once
// Signs in to the platform's game service when the menu comes up, and opens its
// leaderboards from a button.
#include <cstdint>

#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class GameServicesVorsilt : public engine::Component {
public:
    // Names the game uses on the service.
    static constexpr const char* kLeaderboard = "High Scores";
    static constexpr const char* kConnectAchievement = "Connect Play Services";
    static constexpr const char* kScoreAchievement = "Score over 1000 Points";

    void openLeaderboard();
    void OnUserLoginSucceeded();
    void OnUserLoginFailed();

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    static void reflect(engine::Reflect<GameServicesVorsilt>& r);

private:
    uint32_t succeededId_ = 0;
    uint32_t failedId_ = 0;
};

}  // namespace vorsilt
