/*
 * Keeps a steady number of bullets in flight so that each frame costs about the same.
 * buildBusyWorld first makes one template per side and then shoots the starting bullets from them;
 * shoot looks the templates up by name, so they must exist before its first call. Each bullet
 * carries a BenchBullet, which shoots one replacement through the same function as it destroys
 * itself.
 */
#include "busy_world.h"

#include <cmath>

#include "platform/camera.h"
#include "platform/content.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/render_model.h"

namespace bench {

using namespace engine;

namespace {

// The game's layers and contacts, as content/physics.json lists them (the web page's
// benchmark has no content folder to read them from).
PhysicsLayers gameLayers() {
    PhysicsLayers l;
    l.names = {"Default", "Player", "Enemy", "EnemyBullets", "PlayerBullets", "Pickups", "Shield", "Clear", "Magnet", "UI"};
    // With the default contact off, only the pairs below touch; each name in them must also stand
    // in the list above.
    l.allContact = false;
    const char* const pairs[][2] = {
        {"Player", "Enemy"}, {"Player", "EnemyBullets"}, {"Player", "Pickups"}, {"PlayerBullets", "Enemy"},
        {"Shield", "Enemy"}, {"Shield", "EnemyBullets"}, {"Clear", "EnemyBullets"}, {"Clear", "Enemy"},
        {"Magnet", "Pickups"}, {"Default", "Default"}, {"Default", "Player"}, {"Default", "Enemy"},
        {"Default", "EnemyBullets"}, {"Default", "PlayerBullets"}, {"Default", "Pickups"}, {"Default", "Shield"}};
    for (const auto& p : pairs) l.contacts.emplace_back(l.index(p[0]), l.index(p[1]));
    return l;
}

// A bullet flying up (the player's) or down (an enemy's), from the matching template.
Object& shoot(World& world, Vec3 at, Vec2 velocity) {
    // The sign of the vertical speed picks the side; exactly 0 counts as an enemy's.
    Object& b = world.instantiate(*world.findTemplate(velocity.y > 0 ? "BenchPlayerBullet" : "BenchEnemyBullet"), at);
    b.getComponent<Rigidbody>()->velocity = velocity;
    return b;
}

// Flies up (or down) and is replaced by a fresh bullet when it leaves the view.
struct BenchBullet : Component {
    void onFrame() override {
        // Replacements start at 8 up or down, inside this 8.5 limit, so a new bullet is not
        // replaced at once. Sideways drift is not checked.
        if (std::fabs(object().position().y) > kBusyOrtho + 0.5f) {
            Random& r = world().random();
            Vec3 at{r.range(-4.4f, 4.4f), r.value() < 0.5f ? -kBusyOrtho : kBusyOrtho, 0};
            // From the bottom edge it flies up, from the top down, at 4 to 12 units a second, so
            // it always crosses the view.
            shoot(world(), at, {r.range(-1.0f, 1.0f), at.y < 0 ? r.range(4.0f, 12.0f) : -r.range(4.0f, 12.0f)});
            world().destroy(object());
        }
    }
};

}  // namespace

SpriteArt dotArt() {
    SpriteArt a;
    a.name = "bench_dot";
    a.size = 16;
    ArtShape outer;
    outer.kind = ShapeKind::Circle;
    outer.radius = 0.95f;
    outer.color = {1.0f, 0.55f, 0.2f, 1};
    ArtShape core;
    core.kind = ShapeKind::Circle;
    core.radius = 0.45f;
    core.color = {1, 0.95f, 0.8f, 1};
    a.shapes = {outer, core};
    return a;
}

void buildBusyWorld(World& world, int bullets) {
    Object& cam = world.createObject("Main Camera");
    cam.setTag("MainCamera");
    cam.addComponent<Camera>().orthographicSize = kBusyOrtho;
    const PhysicsLayers layers = gameLayers();
    // The templates below take their layer numbers from this same table, so the two agree.
    if (auto* physics = world.system<PhysicsSystem>()) physics->applyLayers(layers);
    for (const char* side : {"PlayerBullets", "EnemyBullets"}) {
        Object& t = world.createTemplate(side == std::string("PlayerBullets") ? "BenchPlayerBullet" : "BenchEnemyBullet");
        t.layer = layers.index(side);
        auto& sr = t.addComponent<SpriteRenderer>();
        sr.sprite = SpriteRef{"bench_dot"};
        sr.size = {0.27f, 0.27f};
        t.addComponent<CircleCollider>().radius = 0.12f;
        t.addComponent<Rigidbody>();
        t.addComponent<BenchBullet>();
    }
    // A fixed seed gives the same starting bullets each time; replacements draw from the world's
    // own generator instead.
    Random r(3);
    for (int i = 0; i < bullets; ++i) {
        const Vec3 at{r.range(-4.4f, 4.4f), r.range(-kBusyOrtho, kBusyOrtho), 0};
        const float vx = r.range(-1.0f, 1.0f), vy = r.range(-12.0f, 12.0f);
        shoot(world, at, {vx, vy});
    }
    Object& hud = world.createObject("Score");
    hud.addComponent<Text>().text = "SCORE 0000000";
    hud.setPosition({0, 7, 0});
}

}  // namespace bench
