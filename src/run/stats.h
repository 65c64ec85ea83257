#pragma once
// The run's bookkeeper: counters, the run clock, milestone texts, and game-over recording.
#include <deque>

#include "platform/object.h"
#include "run/score_text_info.h"

namespace engine {
template <class T> class Reflect;
class Camera;
}

namespace vorsilt {

class Stats : public engine::Component {
public:
    // Run-wide counters (zeroed at run start, kept until the next one).
    static inline int score = 0;
    static inline int enemiesDestroyed = 0;
    static inline int bulletsFired = 0;
    static inline int powerUpsCollected = 0;
    static inline int timeLived = 0;
    static inline int diamondsCollected = 0;
    static inline int voidRushesComplete = 0;
    static inline int gamesFinished = 0;
    static inline int highScore = 0;
    static inline int highTime = 0;
    static inline int prevScore = 0;
    static inline std::deque<ScoreTextInfo> textQueue;  // never cleared
    static void resetStatics();

    static void queueTextExternal(const std::string& text, engine::Color color);
    // Records the finished run into the lifetime statistics.
    static void GameOver();
};

}  // namespace vorsilt
