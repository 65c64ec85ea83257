#pragma once
// The Void Rush: armed by the combo, counted down, run at a faster shared time scale.
// The border switches this component on; it switches itself off when a rush has expired.
#include <vector>

#include "platform/handle.h"
#include "platform/object.h"
#include "platform/routine.h"

namespace engine {
template <class T> class Reflect;
class AudioSource;
}

namespace vorsilt {

class ComboManager : public engine::Component {
public:
    static inline bool comboBegan = false;
    static inline float countdown = 0;
    static inline bool countdownSet = false;
    static inline int rushesEnabledGame = 0;
    static inline float currentComboSpeed = 0;
    static void resetStatics();

    // Settings.
    int rushTime = 5;    // seconds of the next rush; every rush adds its number in the run
    int expireTime = 1;  // seconds of the expiry ramp
    engine::Handle<engine::Object> countdownText;                // animator with bool "Count"
    std::vector<engine::Handle<engine::Object>> ScoreUIElements;  // animators with bool "countdownStarted"
    engine::Handle<engine::Object> RushParticles;
    engine::Handle<engine::AudioSource> Source;  // the rush sound

    // State.
    int comboSideBorderAnimPointsLength = 0;  // the combo when the manager was switched on

    static constexpr int kPointsToCountdown = 10;  // past the armed value
    static constexpr float kCountdownSeconds = 3;
    static constexpr float kMaxComboSpeed = 2.2f;
    static constexpr float kSoftFadeRate = 1.2f;  // per second, with "Reduce flashing"

    void onEnable() override;
    void onFrame() override;
    void onDisable() override;
    static void reflect(engine::Reflect<ComboManager>& r);

private:
    void CountDown();
    engine::Routine Rush();
    void setCountdownFlags(bool on);
};

}  // namespace vorsilt
