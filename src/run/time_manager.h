#pragma once
// The shared time scale and the one set of rules that decides it. Components never write
// the value: they state a request (pause, death, hurt, a Void Rush and its expiry) and
// take it back; `resolve` turns the requests in force into the value, and the time
// manager copies it to the engine every frame. A scene change drops every request.
#include <array>

#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class TimeManager : public engine::Component {
public:
    // The value in force: read it anywhere (the run clock, the bullet-clear ring); change
    // it only through request and release.
    static inline float timeScale = 1.0f;
    // The engine's scale when the touch pause began, and the shared value at the ship's
    // last contact. Kept for readers; the resume itself is the pause request's release.
    static inline float prevSavedPauseTime = 1.0f;

    // Who may ask. Each holds at most one request; asking again replaces it.
    enum class Ask {
        TouchPause,  // finger lifted (PauseAndSettings)
        PausePanel,  // the pause panel is shown (pauseUI)
        PauseMenu,   // the escape-key menu is open
        Death,       // the ship died: the run stays frozen
        Hurt,        // the hurt period, but for its last second
        RushExpiry,  // the ramp at the end of a Void Rush
        Rush,        // a Void Rush runs
        Count
    };
    static void request(Ask who, float scale = 0);
    static void release(Ask who);
    static bool holds(Ask who);
    // The rules, first match wins: any pause 0; death 0; hurt its 0.7; a rush's expiry its
    // ramp; a rush its speed; otherwise the run's base (`startTime`, 1 outside a run).
    static float resolve();
    // Drops every request and sets the base: a scene change starts at 1.
    static void restart(float base = 1.0f);
    static void resetStatics();

    float startTime = 1.0f;

    static void reflect(engine::Reflect<TimeManager>& r);
    void onStart() override;
    void onFrame() override;

private:
    static constexpr float kNone = -1.0f;
    static inline std::array<float, static_cast<size_t>(Ask::Count)> asks_ = [] {
        std::array<float, static_cast<size_t>(Ask::Count)> a{};
        a.fill(kNone);
        return a;
    }();
    static inline float base_ = 1.0f;
};

}  // namespace vorsilt
