#pragma once
// Drops single snakes at a random x, with an interval that shrinks at ever longer steps
// of run age.
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class SnakeSpawn : public engine::Component {
public:
    // Settings.
    engine::Handle<engine::Object> enemyObject;
    float randX = 0;                      // half-width of the spawn range; each draw replaces it
    float spawnRate = 7;
    float randSpawnRate = 14;
    float incrementalSpawnIncrease = 20;  // run age of the next speed-up, then overwritten

    engine::Vec2 whereToSpawn;
    float nextSpawn = 0;

    void onCreate() override;
    void onFrame() override;
    static void reflect(engine::Reflect<SnakeSpawn>& r);

private:
    bool reported_ = false;
};

}  // namespace vorsilt
