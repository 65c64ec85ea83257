#pragma once
// Sends waves of one enemy template along named paths ("formations"), taking the names in
// turn from its own list.
#include <string>
#include <string_view>
#include <vector>

#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/routine.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class EnemySpawnFormations : public engine::Component {
public:
    // Settings.
    std::vector<std::string> formationOrder;        // used in turn, cyclically
    std::vector<engine::Handle<engine::Object>> enemies;  // only the first is spawned
    engine::Vec2 rangeOfEnemiesPerWave{0, 0};
    engine::Vec2 rangeBetweenEnemyWaves{0, 0};      // seconds from one wave's start to the next
    float timeBetweenEnemiesInWave = 0;
    float timeBeforeFirstSpawn = 0.3f;
    bool spawnAtStartTimer = false;                 // first wave after timeBeforeFirstSpawn alone

    int formationCounter = 0;
    float timer = 0;

    // The formation table: the path's name (the formation's own) and the seconds it takes.
    // A name outside the table gets an empty path name and 10 s, and no path.
    struct Formation {
        std::string formationTitle;
        float formationLength = 10;
    };
    static Formation LookUpFormation(std::string_view formation);
    // Every name of the table, for content checks.
    static const std::vector<std::string>& FormationNames();

    // The wave routine: `numOfEnemies` copies of the first template, one after another
    // along the formation's path.
    engine::Routine Spawn(int numOfEnemies, std::string formation);
    // Called when an enemy reaches the end of its path: it leaves without dying.
    void destroyEnemy(engine::Object& enemy);

    void onCreate() override;
    void onFrame() override;
    static void reflect(engine::Reflect<EnemySpawnFormations>& r);

private:
    std::vector<std::string> reported_;  // names already logged as unusable
    bool reportedSetup_ = false;
    void reportOnce(const std::string& name, const std::string& line);
};

}  // namespace vorsilt
