/*
 * Assembles the record keys that depend on a name or a slot, and lists the counters that only
 * grow. The kill and odds keys both pass through withoutClone, so all copies of one enemy share a
 * key.
 */
#include "run/keys.h"

#include <cctype>

namespace vorsilt::keys {

std::string withoutClone(std::string_view name) {
    std::string s(name);
    // The cut goes by length, not by where "Clone" stands: "Spinners(Clone)" has 15 characters and
    // keeps the first 8.
    if (s.find("Clone") != std::string::npos) s.erase(s.size() >= 7 ? s.size() - 7 : 0);
    return s;
}

std::string killCounter(std::string_view enemyName) {
    std::string s = withoutClone(enemyName);
    // tolower is undefined for negative values, which a plain char can hold, hence the cast.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s + "destroyed";
}

std::string powerUpOdds(std::string_view enemyName) { return withoutClone(enemyName) + "PowerUpOdds"; }
std::string upgradeLevel(std::string_view panelName) { return std::string(panelName) + "PowerUpLevel"; }
std::string missionSlot(int slot) { return "acheivement" + std::to_string(slot); }
std::string missionStartValue(int slot) { return "acheivementstartvalue" + std::to_string(slot); }

const std::vector<std::string>& growingCounters() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<std::string> counters{
        gamesStarted, gamesfinished, timesplayed, totalscores, timetraveled, enemiesdestroyed, powerupscollected,
        diamondscollected, bulletsfired, damagecollected, fasterfirecollected, bulletcollected, shieldscollected,
        magnetscollected, voidwavescreated, explodingenemiescollected, dronesfasterfirecollected,
        laserdronescollected, missiledronescollected, bomberdronescollected, shielddronescollected,
        voidrushesenabled, voidrushescompleted, acheivementscompleted};
    return counters;
}

}  // namespace vorsilt::keys
