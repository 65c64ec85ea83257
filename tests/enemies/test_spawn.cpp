// The four spawners: formation waves along named paths, fighters alternating sides,
// darters with a floor on their interval, snakes that speed up at longer and longer steps.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "enemies/darter_spawn.h"
#include "enemies/enemy_spawn_formations.h"
#include "enemies/fighter_spawn.h"
#include "enemies/snake_spawn.h"
#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "platform/tween.h"

using namespace engine;
using namespace vorsilt;

namespace {

constexpr double kFrame = 1.0 / 60;

// Notes where and when each copy of a template appears.
struct SpawnProbe : Component {
    // Both values are taken at the moment of creation, so later movement along a path does not
    // change them.
    struct Record {
        Vec3 position;
        double time;
    };
    // Static, because the spawners make the copies and the tests hold no pointer to their probes.
    // It therefore outlives each world and has to be cleared between them.
    static inline std::vector<Record> records;
    // Runs for the copies and not for the template itself: the last test expects no records from a
    // world that holds only the template.
    void onCreate() override { records.push_back({object().position(), time().timeSinceLevelLoad}); }
};

}  // namespace

VORSILT_REGISTER(SpawnProbe);

namespace {

class SpawnTest : public ::testing::Test {
protected:
    void SetUp() override { SpawnProbe::records.clear(); }

    // A fresh world with one enemy template that reports its copies.
    void makeWorld(uint64_t seed) {
        // A test may build several worlds in a row, one per seed or table row, so shared state and
        // records start afresh each time.
        resetSharedState();
        SpawnProbe::records.clear();
        WorldConfig config;
        // The seed decides the spawners' random draws, which makes each run repeatable.
        config.seed = seed;
        world = std::make_unique<World>(std::move(config));
        world->beginBuild();
        enemy = &world->createTemplate("Enemy");
        enemy->addComponent<SpawnProbe>();
        world->endBuild();
    }

    // A formation spawner; `setup` fills its settings before it starts.
    template <class F>
    EnemySpawnFormations& formations(F setup) {
        world->beginBuild();
        auto& s = world->createObject("Spawner").addComponent<EnemySpawnFormations>();
        s.enemies = {enemy};
        // Runs after the template is assigned and before the build ends, so setup can override
        // anything and the spawner starts with its final settings.
        setup(s);
        world->endBuild();
        return s;
    }

    // Does the same for the spawners that take one template and spawn relative to where they
    // stand; at is therefore set before setup runs.
    template <class T, class F>
    T& single(Vec3 at, F setup) {
        world->beginBuild();
        Object& o = world->createObject("Spawner");
        o.setPosition(at);
        T& s = o.addComponent<T>();
        s.enemyObject = enemy;
        setup(s);
        world->endBuild();
        return s;
    }

    // Gives one gap fewer than there are records. Starting at 1 also covers no record or a single
    // one, where the result is empty.
    std::vector<double> gaps() const {
        std::vector<double> out;
        for (size_t i = 1; i < SpawnProbe::records.size(); ++i)
            out.push_back(SpawnProbe::records[i].time - SpawnProbe::records[i - 1].time);
        return out;
    }

    // Rounds to whole frames: 4.8 s is 288 frames, and truncating could lose one when the division
    // falls just short.
    void run(double seconds) { world->frames(static_cast<int>(std::lround(seconds / kFrame)), kFrame); }

    std::unique_ptr<World> world;
    // Belongs to world, so it is valid only until the next makeWorld, which sets it again.
    Object* enemy = nullptr;
};

}  // namespace

TEST_F(SpawnTest, FirstFormationIsNeverTheLastNameThenTheListCycles) {
    const std::vector<std::string> order{"BomberLeft", "BomberRight", "BomberMiddle"};
    std::set<std::string> firsts;
    // Enough seeds to see both permitted starting names, which the last check of this test needs.
    for (uint64_t seed = 1; seed <= 24; ++seed) {
        makeWorld(seed);
        // Each path starts at its own x, so a copy's spawn point names its formation.
        auto* tweens = world->system<TweenSystem>();
        std::map<float, std::string> byX;
        for (size_t i = 0; i < order.size(); ++i) {
            const float x = static_cast<float>(i) - 1;
            tweens->paths().add(order[i], {{x, 9}, {x, -9}});
            byX[x] = order[i];
        }
        formations([&](EnemySpawnFormations& s) {
            s.formationOrder = order;
            s.rangeOfEnemiesPerWave = {1, 1};
            s.rangeBetweenEnemyWaves = {1, 1};
            s.spawnAtStartTimer = true;
        });
        // Waves come at 0.3, 1.3, 2.3, 3.3 and 4.3 s. Stopping at 4.8 s keeps half a second clear
        // of the fifth and the sixth.
        run(0.3 + 4 + 0.5);
        ASSERT_EQ(SpawnProbe::records.size(), 5u) << "seed " << seed;
        EXPECT_NEAR(SpawnProbe::records[0].time, 0.3, kFrame + 1e-6) << "the first wave after 0.3 s alone";
        std::vector<std::string> used;
        // Looking up by an exact float works because -1, 0 and 1 have exact values and the copy
        // appears right on its path's first point.
        for (const auto& r : SpawnProbe::records) used.push_back(byX[r.position.x]);
        firsts.insert(used[0]);
        EXPECT_NE(used[0], "BomberMiddle");
        // The last name has been ruled out above, so a first wave that is not order[0] must be
        // order[1]; from there the list is followed modulo 3.
        size_t start = used[0] == order[0] ? 0 : 1;
        for (size_t k = 0; k < used.size(); ++k) EXPECT_EQ(used[k], order[(start + k) % 3]) << "seed " << seed;
    }
    EXPECT_EQ(firsts, (std::set<std::string>{"BomberLeft", "BomberRight"}));
}

TEST_F(SpawnTest, EnemiesPerWaveAreTheTruncatedDraw) {
    makeWorld(7);
    world->system<TweenSystem>()->paths().add("Left", {{-5, 9}, {5, -9}});
    formations([](EnemySpawnFormations& s) {
        s.formationOrder = {"Left"};
        // A draw between 3 and 5 is cut down to a whole number, so 3.7 gives 3 and 4.9 gives 4; a
        // wave of 5 is not expected.
        s.rangeOfEnemiesPerWave = {3, 5};
        s.rangeBetweenEnemyWaves = {2, 2};
        // Four enemies take 0.3 s to appear, far less than the 2 s between waves, so waves cannot
        // overlap in the count below.
        s.timeBetweenEnemiesInWave = 0.1f;
        s.spawnAtStartTimer = true;
    });
    run(0.3 + 2 * 30);
    std::map<int, int> perWave;
    // Numbers the wave by time: an enemy at 4.5 s gives (4.5 - 0.3) / 2 = 2.1, so wave 2. The tiny
    // addition keeps one that appears right on a boundary from slipping into the wave before.
    for (const auto& r : SpawnProbe::records) ++perWave[static_cast<int>((r.time - 0.3 + 1e-6) / 2)];
    std::set<int> sizes;
    for (const auto& [wave, n] : perWave) sizes.insert(n);
    EXPECT_EQ(perWave.size(), 30u);
    // Both sizes have to turn up within the 30 waves, and no others.
    EXPECT_EQ(sizes, (std::set<int>{3, 4}));
}

TEST_F(SpawnTest, FormationsTakeTheirTableTimeAndLeaveAtThePathEnd) {
    struct Case {
        const char* name;
        float seconds;
    };
    const Case cases[] = {{"Left", 7}, {"PostRouteRight", 8}, {"Behind", 15}, {"FighterMiddleLeft", 20},
                          {"MissileFighterRight", 30}, {"BomberMiddle", 35}, {"LaserLeft", 35}};
    for (const Case& c : cases) {
        EXPECT_EQ(EnemySpawnFormations::LookUpFormation(c.name).formationLength, c.seconds) << c.name;
        makeWorld(1);
        world->system<TweenSystem>()->paths().add(c.name, {{0, 9}, {1, 0}, {0, -9}});
        formations([&](EnemySpawnFormations& s) {
            s.formationOrder = {c.name};
            s.rangeOfEnemiesPerWave = {1, 1};
            // The second wave would come after 100 s, well past the longest path of 35 s, so there
            // is just one copy to watch.
            s.rangeBetweenEnemyWaves = {100, 100};
            s.timeBeforeFirstSpawn = 0;
            s.spawnAtStartTimer = true;
        });
        world->frame(kFrame);
        ASSERT_EQ(SpawnProbe::records.size(), 1u) << c.name;
        // The handle turns empty when the copy is destroyed, which is how its leaving is seen.
        Handle<Object> copy = world->find("Enemy(Clone)");
        ASSERT_TRUE(copy);
        // Stops about 0.2 s before the path ends; the further 0.4 s below then go about 0.2 s past
        // it.
        run(c.seconds - 0.2);
        EXPECT_TRUE(copy) << c.name << " left early";
        EXPECT_GT(copy->position().y, -9.0f);
        run(0.4);
        EXPECT_FALSE(copy) << c.name << " still there after its path";
    }
    // An unknown name does not fail but gives a fallback with an empty title and a length of 10.
    const auto outside = EnemySpawnFormations::LookUpFormation("left");  // names are case-sensitive
    EXPECT_EQ(outside.formationTitle, "");
    EXPECT_EQ(outside.formationLength, 10);
}

TEST_F(SpawnTest, AFormationOutsideTheTableMakesNoWaveAndTheNextGoesOn) {
    makeWorld(3);
    world->system<TweenSystem>()->paths().add("Left", {{-5, 9}, {5, -9}});
    LogCapture log;
    // A two-name list always starts at 0: "Sideways" first.
    formations([](EnemySpawnFormations& s) {
        s.formationOrder = {"Sideways", "Left"};
        s.rangeOfEnemiesPerWave = {2, 2};
        s.rangeBetweenEnemyWaves = {1, 1};
        s.spawnAtStartTimer = true;
    });
    run(0.3 + 4 + 0.5);  // five waves: Sideways, Left, Sideways, Left, Sideways
    // Two Left waves of two enemies each; the three Sideways waves add nothing but still take
    // their turn and their second.
    EXPECT_EQ(SpawnProbe::records.size(), 4u);
    for (const auto& r : SpawnProbe::records)
        EXPECT_TRUE(std::fabs(r.time - 1.3) < 0.1 || std::fabs(r.time - 3.3) < 0.1) << "only the Left waves: " << r.time;
    // Sideways comes up three times, but its absent path is reported once.
    EXPECT_EQ(log.count("no path for formation 'Sideways'"), 1);
}

TEST_F(SpawnTest, EveryFormationOfTheTableHasAContentPathFromOffScreenToOffScreen) {
    PathLibrary library;
    std::vector<std::string> errors;
    library.loadDirectory(std::string(VORSILT_SOURCE_DIR) + "/content/paths", errors);
    // The message is evaluated only when the check fails, and then errors has a first entry.
    EXPECT_TRUE(errors.empty()) << errors.front();
    // On screen means x within 4.5 and y within 8 of the centre, edges included; being outside on
    // one axis is enough to be off screen.
    auto offScreen = [](Vec2 p) { return std::fabs(p.x) > 4.5f || std::fabs(p.y) > 8.0f; };
    for (const std::string& name : EnemySpawnFormations::FormationNames()) {
        const Path* p = library.find(name);
        ASSERT_NE(p, nullptr) << name;
        ASSERT_GE(p->points.size(), 2u) << name;
        EXPECT_TRUE(offScreen(p->points.front())) << name << " appears on screen";
        EXPECT_TRUE(offScreen(p->points.back())) << name << " vanishes on screen";
        bool visits = false;
        // Looks at the listed points alone: a path needs at least one of them on screen, even if
        // its line would cross the screen between two outside points. The limits of 6 and 10 keep
        // points from lying far beyond the edge.
        for (Vec2 q : p->points) {
            visits = visits || !offScreen(q);
            EXPECT_LE(std::fabs(q.x), 6.0f) << name;
            EXPECT_LE(std::fabs(q.y), 10.0f) << name;
        }
        EXPECT_TRUE(visits) << name << " never comes on screen";
    }
}

TEST_F(SpawnTest, FightersAlternateSidesAndTheirIntervalShrinks) {
    makeWorld(5);
    single<FighterSpawn>({1, 9, 0}, [](FighterSpawn& s) {
        s.spawnRate = 3;
        s.randSpawnRate = 0;
        // Each fighter takes a second off the interval, and with no random part the gaps are
        // exactly 3, 2 and 1 s.
        s.spawnRateDecrementOnSpawn = 1;
        s.minX = 0.5f;
        s.maxX = 2;
    });
    run(10);
    ASSERT_GE(SpawnProbe::records.size(), 6u);
    for (size_t i = 0; i < SpawnProbe::records.size(); ++i) {
        // Measured from the spawner, which stands at x 1. Even-numbered fighters appear to its
        // right, odd ones to its left.
        const float dx = SpawnProbe::records[i].position.x - 1;
        EXPECT_EQ(dx > 0, i % 2 == 0) << "fighter " << i << " at offset " << dx;
        EXPECT_LE(std::fabs(dx), 2.0f);
        EXPECT_EQ(SpawnProbe::records[i].position.y, 9);
    }
    // Fixed parts 3, 2, 1, then 0: a fighter every frame once it is no longer positive.
    const std::vector<double> g = gaps();
    const double expected[] = {3, 2, 1, kFrame, kFrame};
    // Five gaps need six fighters, which the assert above makes sure of.
    for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(g[i], expected[i], kFrame + 1e-6) << "gap " << i;
}

TEST_F(SpawnTest, DarterIntervalsFallToAFloorOfFiveSeconds) {
    makeWorld(9);
    DarterSpawn& d = single<DarterSpawn>({1, 0, 0}, [](DarterSpawn& s) {
        s.spawnRate = 8;
        s.randSpawnRate = 3;  // the random part is then exactly 3
        s.spawnDistance = 2;
        s.randomY = {-2, 4};
    });
    // Read before a single frame has run, so this is the wait for the first darter, which follows
    // a range of its own and not the gaps below.
    EXPECT_GE(d.nextSpawn, 3);
    EXPECT_LE(d.nextSpawn, 8);
    // Even with the first darter at 8 s, the five gaps of 10 + 9 + 8 + 8 + 8 = 43 s end at 51 s,
    // inside the run.
    run(60);
    // Fixed parts 7, 6, 5, 5, 5 after the first five darters.
    const std::vector<double> g = gaps();
    ASSERT_GE(g.size(), 5u);
    // The fixed part plus the constant random part of 3: 7 + 3 = 10, 6 + 3 = 9, and then 5 + 3 = 8
    // for as long as the floor holds.
    const double expected[] = {10, 9, 8, 8, 8};
    for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(g[i], expected[i], kFrame + 1e-6) << "gap " << i;
    std::set<float> xs;
    for (const auto& r : SpawnProbe::records) {
        xs.insert(r.position.x);
        EXPECT_GE(r.position.y, -2);
        EXPECT_LE(r.position.y, 4);
    }
    // The spawner's x of 1 minus and plus the distance of 2; both sides must occur, and nothing in
    // between.
    EXPECT_EQ(xs, (std::set<float>{-1, 3}));
    // Above one half means left, while exactly one half still counts as right.
    EXPECT_EQ(d.GetSide(0.51f), -1);
    EXPECT_EQ(d.GetSide(0.5f), 3);
}

TEST_F(SpawnTest, SnakesSpeedUpAtDoublingAgesAndCloseInOnTheCentre) {
    makeWorld(11);
    SnakeSpawn& s = single<SnakeSpawn>({5, 10, 0}, [](SnakeSpawn& sn) {
        sn.spawnRate = 7;
        sn.randSpawnRate = 0;
        sn.randX = 4;
    });
    // Long enough to pass the third speed-up at 80 s, and far short of the fourth at 160 s.
    run(85);
    // Speed-ups just after 20, 40 and 80 s.
    EXPECT_EQ(s.spawnRate, 4);
    // Holds the age of the next speed-up, doubled at each one: 20, 40, 80, then 160.
    EXPECT_NEAR(s.incrementalSpawnIncrease, 160, 0.1);
    const std::vector<double> g = gaps();
    // Each speed-up takes a second off the interval, 7 to 6 to 5. The gaps compared here end
    // before the third one shows.
    const double expected[] = {7, 7, 6, 6, 6, 6, 5};
    ASSERT_GE(g.size(), 7u);
    for (size_t i = 0; i < 7; ++i) EXPECT_NEAR(g[i], expected[i], 2 * kFrame) << "gap " << i;
    // Starts at randX and shrinks to the distance of the latest snake: one at x -3 limits the next
    // to between -3 and 3. The spawner itself stands at x 5, outside the whole range.
    float bound = 4;
    for (const auto& r : SpawnProbe::records) {
        EXPECT_LE(std::fabs(r.position.x), bound + 1e-6f) << "x is absolute and within the last draw";
        bound = std::fabs(r.position.x);
        EXPECT_EQ(r.position.y, 10);
    }
}

TEST_F(SpawnTest, SpawnersWithoutATemplateSayOnceAndMakeNothing) {
    makeWorld(2);
    LogCapture log;
    single<SnakeSpawn>({0, 9, 0}, [](SnakeSpawn& s) {
        // Undoes the template that single has just assigned.
        s.enemyObject = nullptr;
        s.spawnRate = 1;
        s.randSpawnRate = 0;
    });
    // Several snakes fall due in 5 s at one a second, so a message for each would be counted more
    // than once.
    run(5);
    EXPECT_TRUE(SpawnProbe::records.empty());
    EXPECT_EQ(log.count("SnakeSpawn on 'Spawner': no enemy template set"), 1);
}
