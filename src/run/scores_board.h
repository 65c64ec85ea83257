#pragma once
// The Scores screen's list: the board's best runs, best first, each with its check mark
// ("verified" once its replay played again to the same figures) and a "Watch" button
// that shows its replay. Rebuilt whenever the screen opens and when a mark changes.
#include <string>

#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class ScoresBoard : public engine::Component {
public:
    // What a row says after its score: "verified", "did not reproduce", "other version"
    // (made by a game or content this one cannot play) or "checking".
    static std::string markOf(int check);

    void onEnable() override;
    void onFrame() override;
    static void reflect(engine::Reflect<ScoresBoard>& r);

private:
    void build();
    std::string shown_;  // the board text the rows were built from
};

}  // namespace vorsilt
