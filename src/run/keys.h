#pragma once
// Every key of the persistent record, in one place. Components take their keys from here;
// the run-time keys are assembled here exactly as the game's rules build them.
#include <string>
#include <string_view>
#include <vector>

namespace vorsilt::keys {

// Run statistics.
inline constexpr const char* gamesStarted = "gamesStarted";
inline constexpr const char* gamesfinished = "gamesfinished";
inline constexpr const char* timesplayed = "timesplayed";
inline constexpr const char* highscore = "highscore";
inline constexpr const char* hightime = "hightime";
inline constexpr const char* prevscore = "prevscore";
inline constexpr const char* prevtime = "prevtime";
inline constexpr const char* totalscores = "totalscores";
inline constexpr const char* averagescore = "averagescore";
inline constexpr const char* timetraveled = "timetraveled";
inline constexpr const char* averagetimetraveled = "averagetimetraveled";
inline constexpr const char* enemiesdestroyed = "enemiesdestroyed";
inline constexpr const char* powerupscollected = "powerupscollected";
inline constexpr const char* diamondscollected = "diamondscollected";
inline constexpr const char* bulletsfired = "bulletsfired";

// Power-up collection counters.
inline constexpr const char* damagecollected = "+damagecollected";
inline constexpr const char* fasterfirecollected = "fasterfirecollected";
inline constexpr const char* bulletcollected = "+bulletcollected";
inline constexpr const char* shieldscollected = "shieldscollected";
inline constexpr const char* magnetscollected = "magnetscollected";
inline constexpr const char* voidwavescreated = "voidwavescreated";
inline constexpr const char* explodingenemiescollected = "explodingenemiescollected";
inline constexpr const char* dronesfasterfirecollected = "dronesfasterfirecollected";
inline constexpr const char* laserdronescollected = "laserdronescollected";
inline constexpr const char* missiledronescollected = "missiledronescollected";
inline constexpr const char* bomberdronescollected = "bomberdronescollected";
inline constexpr const char* shielddronescollected = "shielddronescollected";

// Combo counters.
inline constexpr const char* voidrushesenabled = "voidrushesenabled";
inline constexpr const char* voidrushescompleted = "voidrushescompleted";

// Currency, items and selection.
inline constexpr const char* currency = "currency";
inline constexpr const char* shipskin = "shipskin";
inline constexpr const char* theme = "theme";
inline constexpr const char* missionlevel = "missionlevel";
inline constexpr const char* acheivementscompleted = "acheivementscompleted";

// Settings and flow.
inline constexpr const char* music = "music";
inline constexpr const char* vibration = "vibration";
inline constexpr const char* soundeffects = "soundeffects";  // 0: effects muted
inline constexpr const char* InputScaling = "InputScaling";
inline constexpr const char* ChromaticAberration = "ChromaticAberration";
inline constexpr const char* ReduceFlashing = "ReduceFlashing";
inline constexpr const char* ReduceMotion = "ReduceMotion";
inline constexpr const char* menuPanel = "menuPanel";
inline constexpr const char* HowToPlay = "HowToPlay";
inline constexpr const char* beenReviewed = "beenReviewed";
inline constexpr const char* MY_REWARD_KEY = "MY_REWARD_KEY";

// Items named by the game's logic.
inline constexpr const char* defaultShip = "Alpha";
inline constexpr const char* defaultTheme = "Original";

// A copy's name loses its "(Clone)" suffix: when the name contains "Clone" anywhere, its
// last seven characters go (names shorter than that become empty).
std::string withoutClone(std::string_view objectName);
// "Spinners(Clone)" -> "spinnersdestroyed".
std::string killCounter(std::string_view enemyName);
// "Spinners(Clone)" -> "SpinnersPowerUpOdds" (case kept).
std::string powerUpOdds(std::string_view enemyName);
// Upgrade panel name -> "<name>PowerUpLevel".
std::string upgradeLevel(std::string_view panelName);
// A workshop upgrade's key: "<kind>PowerUpOdds" or "<kind>PowerUpLevel".
inline bool isUpgrade(std::string_view key) {
    return key.ends_with("PowerUpOdds") || key.ends_with("PowerUpLevel");
}
// Mission slots 0..2: "acheivement<slot>" and "acheivementstartvalue<slot>".
std::string missionSlot(int slot);
std::string missionStartValue(int slot);
// The integer counters that only grow (game over, run start, collection, Void Rushes,
// missions): the ones a mission's growth means something for.
const std::vector<std::string>& growingCounters();
// Ownership of a ship or theme is a key named after the item.
inline std::string ownership(std::string_view itemName) { return std::string(itemName); }

}  // namespace vorsilt::keys
