#pragma once
// The Scores screen's list. Offline it is this device's board: its best runs, best first,
// each with its check mark ("verified" once its replay played again to the same figures)
// and a "Watch" button that shows its replay. Playing online it has three boards behind
// tabs: this device (where each run's way to the server shows too), everyone ("High
// Scores") and today's challenge, the last two read from the server around the player's
// own entry, each entry's replay one "Watch" away. Rebuilt whenever the screen opens,
// when a mark changes and when a board's answer comes.
#include <cstdint>
#include <string>

#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class ScoresBoard : public engine::Component {
public:
    enum Tab { Device = 0, Everyone = 1, Daily = 2 };
    static constexpr int kAround = 8;  // entries asked for around the player's own

    // What a row says after its score: "verified", "did not reproduce", "other version"
    // (made by a game or content this one cannot play), or while unchecked "checking"
    // where the game checks it now, else "checked at next start".
    static std::string markOf(int check, bool checkedNow = true);

    // Shows a board (the leaderboard button opens Everyone).
    void show(Tab tab);
    Tab tab() const { return tab_; }

    void onEnable() override;
    void onFrame() override;
    static void reflect(engine::Reflect<ScoresBoard>& r);

private:
    void build();
    void buildDevice();
    void buildTabs();
    void fetch();
    void watchRemote(const std::string& id);
    std::string shown_;       // the board text the rows were built from
    std::string shownQueue_;  // and the online queue's
    Tab tab_ = Device;
    uint32_t asked_ = 0;  // answers to an older question are dropped
};

}  // namespace vorsilt
