/*
 * Starts a wave each time a countdown runs out and sends copies of the first enemy template along
 * a named path. onFrame picks the size and the formation name, launches Spawn as a routine, then
 * draws the next wait and steps the counter without waiting for that wave, so waves can overlap.
 * Spawn resolves the name through the table, creates the enemies one at a time and hands each to
 * the tween system, whose callback destroys it at the end of the path.
 */
#include "enemies/enemy_spawn_formations.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "platform/tween.h"

namespace vorsilt {

namespace {

struct TableRow {
    const char* name;
    float seconds;
};
// Each name is also the key for the path lookup, so it must match both the path's name and the
// entries in formationOrder. The seconds cover the whole path.
constexpr TableRow kFormations[] = {
    {"Left", 7},
    {"Right", 7},
    {"PostRouteLeft", 8},
    {"PostRouteRight", 8},
    {"Behind", 15},
    {"FighterLeft", 20},
    {"FighterRight", 20},
    {"FighterMiddleLeft", 20},
    {"FighterMiddleRight", 20},
    {"TankyExplosiveSpinnerLeft", 30},
    {"TankyExplosiveSpinnerRight", 30},
    {"MissileFighterLeft", 30},
    {"MissileFighterRight", 30},
    {"BomberLeft", 35},
    {"BomberRight", 35},
    {"BomberMiddle", 35},
    {"LaserLeft", 35},
    {"LaserRight", 35},
};

}  // namespace

void EnemySpawnFormations::reflect(engine::Reflect<EnemySpawnFormations>& r) {
    r.field("formationOrder", &EnemySpawnFormations::formationOrder)
        .field("enemies", &EnemySpawnFormations::enemies)
        .field("rangeOfEnemiesPerWave", &EnemySpawnFormations::rangeOfEnemiesPerWave)
        .field("rangeBetweenEnemyWaves", &EnemySpawnFormations::rangeBetweenEnemyWaves)
        .field("timeBetweenEnemiesInWave", &EnemySpawnFormations::timeBetweenEnemiesInWave)
        .field("timeBeforeFirstSpawn", &EnemySpawnFormations::timeBeforeFirstSpawn)
        .field("spawnAtStartTimer", &EnemySpawnFormations::spawnAtStartTimer);
}
VORSILT_REGISTER(EnemySpawnFormations);

EnemySpawnFormations::Formation EnemySpawnFormations::LookUpFormation(std::string_view formation) {
    for (const TableRow& row : kFormations)
        if (formation == row.name) return {row.name, row.seconds};
    return {};
}

const std::vector<std::string>& EnemySpawnFormations::FormationNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const TableRow& row : kFormations) v.emplace_back(row.name);
        return v;
    }();
    return names;
}

void EnemySpawnFormations::reportOnce(const std::string& name, const std::string& line) {
    if (std::find(reported_.begin(), reported_.end(), name) != reported_.end()) return;
    reported_.push_back(name);
    engine::logLine(line);
}

void EnemySpawnFormations::onCreate() {
    timer = timeBeforeFirstSpawn;
    // With timeBeforeFirstSpawn 0.3 and a range of 5 to 10, the first wave comes between 5.3 and
    // 10.3 seconds.
    if (!spawnAtStartTimer) timer += random().range(rangeBetweenEnemyWaves.x, rangeBetweenEnemyWaves.y);
    // The last name is never the first one used.
    formationCounter = random().range(0, static_cast<int>(formationOrder.size()) - 1);
}

void EnemySpawnFormations::onFrame() {
    timer -= time().deltaTime;
    if (timer > 0) return;
    // The cast drops the fraction, so a draw of 4.9 gives 4 enemies and one below 1 gives none.
    const int n = static_cast<int>(random().range(rangeOfEnemiesPerWave.x, rangeOfEnemiesPerWave.y));
    if (formationOrder.empty()) {
        if (!reportedSetup_) {
            reportedSetup_ = true;
            engine::logLine("EnemySpawnFormations on '" + object().path() + "': formationOrder is empty; no waves");
        }
    } else {
        startRoutine(Spawn(n, formationOrder[static_cast<size_t>(formationCounter)]));
    }
    timer = random().range(rangeBetweenEnemyWaves.x, rangeBetweenEnemyWaves.y);
    const int count = static_cast<int>(formationOrder.size());
    // With three names the counter runs 0, 1, 2 and back to 0, which keeps the index above inside
    // the list.
    formationCounter = formationCounter + 1 >= count ? 0 : formationCounter + 1;
}

// The name is taken by value because the routine still needs it after its waits, when the caller's
// string may have changed.
engine::Routine EnemySpawnFormations::Spawn(int numOfEnemies, std::string formation) {
    const Formation f = LookUpFormation(formation);
    auto* tweens = world().system<engine::TweenSystem>();
    // A non-null path implies that the tween system exists, which is why the loop uses tweens
    // unchecked.
    const engine::Path* path = tweens && !f.formationTitle.empty() ? tweens->paths().find(f.formationTitle) : nullptr;
    // An empty wave ends here, before the checks that log a problem.
    if (numOfEnemies <= 0) co_return;
    if (!path || path->points.empty()) {
        reportOnce(formation, "EnemySpawnFormations on '" + object().path() + "': no path for formation '" +
                                  formation + "'; its waves create nothing");
        co_return;
    }
    engine::Object* enemy = enemies.empty() ? nullptr : enemies[0].get();
    if (!enemy) {
        reportOnce("", "EnemySpawnFormations on '" + object().path() + "': no enemy template; its waves create nothing");
        co_return;
    }
    // Handles rather than pointers, because the spawner, the template or an enemy may be destroyed
    // during a wait or before a path ends.
    const engine::Handle<EnemySpawnFormations> self(this);
    const engine::Handle<engine::Object> templ(enemy);
    for (int i = 0; i < numOfEnemies; ++i) {
        engine::Object* source = templ.get();
        if (!source) co_return;  // the template went with its scene
        const engine::Vec2 start = path->points.front();
        engine::Object& e = world().instantiate(*source, engine::Vec3{start.x, start.y, 0}, engine::Quat::identity());
        const engine::Handle<engine::Object> spawned(&e);
        tweens->moveAlongPath(
            e, f.formationTitle, f.formationLength,
            [self, spawned](int) {
                // An enemy destroyed on its way is already gone here, so both handles are tested
                // before use.
                if (self && spawned) self->destroyEnemy(*spawned);
            },
            0, engine::Ease::InOutSine);
        co_await engine::wait(timeBetweenEnemiesInWave);
        // Paths may be reloaded between waits: look it up again.
        path = tweens->paths().find(f.formationTitle);
        // A path lost in a reload ends the wave early, without a log line.
        if (!path || path->points.empty()) co_return;
    }
}

void EnemySpawnFormations::destroyEnemy(engine::Object& enemy) { world().destroy(enemy); }

}  // namespace vorsilt
