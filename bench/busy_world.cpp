/*
 * Builds a world whose load stays level however long it runs. buildBusyWorld makes one bullet
 * template and fills the view with copies; from then on each bullet watches its own height and,
 * once outside, spawns its successor from that template before destroying itself, so the count
 * holds.
 */
#include "busy_world.h"

#include <cmath>

#include "platform/camera.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/render_model.h"

namespace bench {

using namespace engine;

namespace {

// Flies up (or down) and is replaced by a fresh bullet when it leaves the view.
struct BenchBullet : Component {
    void onFrame() override {
        if (std::fabs(object().position().y) > kBusyOrtho + 0.5f) {
            Object* t = world().findTemplate("BenchBullet");
            Random& r = world().random();
            // The successor starts on an edge at y = 8 or -8, inside the 8.5 limit, and flies
            // inwards, so it is not replaced at once.
            Vec3 at{r.range(-4.4f, 4.4f), r.value() < 0.5f ? -kBusyOrtho : kBusyOrtho, 0};
            Object& b = world().instantiate(*t, at);
            b.getComponent<Rigidbody>()->velocity = {r.range(-1.0f, 1.0f), at.y < 0 ? r.range(4.0f, 12.0f) : -r.range(4.0f, 12.0f)};
            world().destroy(object());
        }
    }
};

}  // namespace

SpriteArt dotArt() {
    SpriteArt a;
    // Sprites refer to the art by this name, so it must match the one in buildBusyWorld.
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
    Object& t = world.createTemplate("BenchBullet");
    auto& sr = t.addComponent<SpriteRenderer>();
    sr.sprite = SpriteRef{"bench_dot"};
    sr.size = {0.27f, 0.27f};
    t.addComponent<CircleCollider>().radius = 0.12f;
    t.addComponent<Rigidbody>();
    t.addComponent<BenchBullet>();
    // A fixed seed, so every run starts from the same bullets.
    Random r(3);
    for (int i = 0; i < bullets; ++i) {
        Object& b = world.instantiate(t, Vec3{r.range(-4.4f, 4.4f), r.range(-kBusyOrtho, kBusyOrtho), 0});
        b.getComponent<Rigidbody>()->velocity = {r.range(-1.0f, 1.0f), r.range(-12.0f, 12.0f)};
    }
    Object& hud = world.createObject("Score");
    hud.addComponent<Text>().text = "SCORE 0000000";
    hud.setPosition({0, 7, 0});
}

}  // namespace bench
