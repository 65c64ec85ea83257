#include "run/bot_driver.h"

#include <algorithm>
#include <cmath>

#include "enemies/darter_movement.h"
#include "enemies/enemy_health.h"
#include "enemies/enemy_laser.h"
#include "enemies/enemy_shoot_laser.h"
#include "platform/camera.h"
#include "platform/physics.h"
#include "platform/scene.h"
#include "powerups/diamond_collect.h"
#include "powerups/power_up_collect.h"
#include "run/ship_movement.h"
#include "run/tags.h"

namespace vorsilt {

using engine::Vec2;

namespace {

constexpr float kShipRadius = 0.3f;
// Where the bot keeps the ship: inside the view, so the drag is never clamped and the
// finger stays on the glass.
constexpr float kMaxX = 4.1f, kMinY = -7.4f, kMaxY = 2.5f;
// How high it will go for a pickup or a diamond when the way is clear: enemies die up
// there and what they leave does not fall.
constexpr float kReachY = 7.3f;
// Moments of the look-ahead (real seconds from now) and how much each counts.
constexpr float kSamples[] = {0.08f, 0.17f, 0.28f, 0.42f, 0.6f, 0.85f};
constexpr float kSampleWeight[] = {1.0f, 0.9f, 0.75f, 0.6f, 0.45f, 0.3f};
constexpr int kDirections = 16;
// Threats whose path over the look-ahead stays farther than this from the ship are ignored.
constexpr float kRelevance = 5.5f;
constexpr float kBulletSpeed = 20;  // about how fast the gun's bullets climb
constexpr float kAimAhead = 0.28f;  // where a drag puts the ship by the time it matters for aim

Vec2 clampToPlay(Vec2 p, float maxY = kMaxY) { return {std::clamp(p.x, -kMaxX, kMaxX), std::clamp(p.y, kMinY, maxY)}; }

float worldRadius(const engine::Object& o) {
    const engine::Vec3 s = o.lossyScale();
    const float scale = std::max(std::fabs(s.x), std::fabs(s.y));
    if (auto* c = o.getComponent<engine::CircleCollider>()) return c->radius * scale;
    return 0.4f * scale;
}

// Closest distance between a point and a moving point over [0, t].
float closestOver(Vec2 at, Vec2 p, Vec2 v, float t) {
    const Vec2 d = p - at;
    const float vv = engine::dot(v, v);
    float s = vv > 1e-6f ? std::clamp(-engine::dot(d, v) / vv, 0.0f, t) : 0.0f;
    return (d + v * s).length();
}

// A laser column from the beam object (its box is a child of the laser, pointing down).
bool beamOf(const engine::Object& shot, float& x, float& halfWidth, float& yBottom, float& yTop) {
    auto* box = shot.getComponent<engine::BoxCollider>();
    if (!box) return false;
    const engine::Vec3 c = shot.position();
    const engine::Vec3 s = shot.lossyScale();
    halfWidth = std::fabs(box->size.x * s.x) * 0.5f;
    const float halfHeight = std::fabs(box->size.y * s.y) * 0.5f;
    x = c.x;
    yBottom = c.y - halfHeight;
    yTop = c.y + halfHeight;
    return true;
}

}  // namespace

DodgingBot::DodgingBot(BotSettings settings) : settings_(settings) {
    const int ring = settings_.reactionFrames / std::max(1, settings_.planEveryFrames) + 2;
    looks_.resize(static_cast<size_t>(ring));
    for (Look& l : looks_) {
        l.bullets.reserve(1024);
        l.enemies.reserve(256);
        l.beams.reserve(16);
        l.pickups.reserve(64);
        l.diamonds.reserve(128);
    }
    found_.reserve(1024);
}

void DodgingBot::beginRun(uint64_t worldSeed, int runIndex) {
    random_.setSeed(worldSeed * 1000003u + static_cast<uint64_t>(runIndex) + 0x5eed);
    for (Look& l : looks_) l.frame = -1;
    frame_ = 0;
    drag_ = {};
    haveTarget_ = false;
    ceiling_ = kMaxY;
    prey_ = 0;
    physics_ = nullptr;  // looked up again: the driver may outlive a world
    pickupMaskKnown_ = false;
    pickupMask_ = 0;
}

void DodgingBot::look(engine::World& w, engine::Object& ship, Look& into) {
    into.frame = frame_;
    into.timeScale = w.timeScale();
    into.gameTime = static_cast<float>(w.time().time);
    into.bullets.clear();
    into.enemies.clear();
    into.beams.clear();
    into.pickups.clear();
    into.diamonds.clear();
    const Vec2 at = ship.position().xy();

    found_.clear();
    w.findAllWithTag(tags::EnemyBullets, found_);
    for (engine::Object* o : found_) {
        Beam b{};
        if (beamOf(*o, b.x, b.halfWidth, b.yBottom, b.yTop)) {
            // A beam burning now, for what is left of it (a stray one for a moment).
            const EnemyLaser* laser = o->parent() ? o->parent()->getComponent<EnemyLaser>() : nullptr;
            b.t0 = 0;
            b.t1 = laser ? laser->timer + laser->shotLength : 0.3f;
            if (into.beams.size() < into.beams.capacity()) into.beams.push_back(b);
            continue;
        }
        Threat t{engine::Handle<engine::Object>(o).packed(), o->position().xy(), {}, worldRadius(*o)};
        if (auto* body = o->getComponent<engine::Rigidbody>()) t.v = body->velocity;
        if (closestOver(at, t.p, t.v, 1.2f) > kRelevance) continue;
        if (into.bullets.size() < into.bullets.capacity()) into.bullets.push_back(t);
    }

    found_.clear();
    w.findAllWithTag(tags::Enemy, found_);
    for (engine::Object* o : found_) {
        // Laser guns: their warning is not tagged, so read it off the gun that fired it.
        for (engine::Object* child : o->children()) {
            auto* gun = child->getComponent<EnemyShootLaser>();
            if (!gun || !child->activeInHierarchy()) continue;
            engine::Object* laser = gun->newBullet.get();
            auto* beam = laser ? laser->getComponent<EnemyLaser>() : nullptr;
            if (!beam || beam->timer <= 0) continue;  // a live beam is seen through its tag
            engine::Object* shot = beam->shot.get();
            Beam b{};
            if (shot && beamOf(*shot, b.x, b.halfWidth, b.yBottom, b.yTop)) {
                b.t0 = beam->timer;
                b.t1 = beam->timer + beam->shotLength;
                if (into.beams.size() < into.beams.capacity()) into.beams.push_back(b);
            }
        }
        if (!o->getComponent<engine::CircleCollider>()) continue;
        Threat t{engine::Handle<engine::Object>(o).packed(), o->position().xy(), {}, worldRadius(*o)};
        if (o->getComponent<EnemyHealth>()) t.target = t.id;
        if (auto* darter = o->getComponent<DarterMovement>()) {
            // A darter shows where it is going (it turns there and drops its shadow); while
            // it aims, that is wherever the ship is now.
            const Vec2 to = darter->timer >= 0 ? darter->whereToLook.xy() : at;
            const Vec2 d = to - t.p;
            const float len = d.length();
            if (len > 1e-3f && (darter->timer >= 0 || len < 6.0f)) {
                t.v = d * (darter->speed / len);
                t.reach = len + (darter->timer >= 0 ? 0.0f : 0.6f);
                t.id = 0;  // its own motion is known: no estimate from looks
            }
        }
        if (into.enemies.size() < into.enemies.capacity()) into.enemies.push_back(t);
    }
    std::sort(into.enemies.begin(), into.enemies.end(), [](const Threat& a, const Threat& b) { return a.id < b.id; });

    if (!pickupMaskKnown_) {
        pickupMaskKnown_ = true;
        for (const auto& o : w.templates().objects())
            if (o->getComponent<PowerUpCollect>() || o->getComponent<DiamondCollect>())
                pickupMask_ |= 1u << (o->layer & 31);
    }
    if (!physics_) physics_ = w.system<engine::PhysicsSystem>();
    if (physics_ && pickupMask_) {
        physics_->triggers().overlapCircle(at, settings_.pickupRange, pickupMask_, query_);
        for (auto id : query_) {
            auto* c = static_cast<engine::Collider*>(
                engine::Handle<engine::Component>::fromPacked(physics_->triggers().colliderUserData(id)).get());
            if (!c || !c->enabled()) continue;
            const bool powerUp = c->object().getComponent<PowerUpCollect>() != nullptr;
            std::vector<Vec2>& list = powerUp ? into.pickups : into.diamonds;
            if (list.size() < list.capacity()) list.push_back(c->object().position().xy());
        }
    }
}

void DodgingBot::estimateEnemyVelocities(Look& now, const Look& before) const {
    const float dt = now.gameTime - before.gameTime;
    if (before.frame < 0 || dt <= 1e-4f) return;
    auto it = before.enemies.begin();
    for (Threat& t : now.enemies) {
        if (t.id == 0) continue;
        while (it != before.enemies.end() && it->id < t.id) ++it;
        if (it != before.enemies.end() && it->id == t.id) t.v = (t.p - it->p) * (1.0f / dt);
    }
}

float DodgingBot::danger(const Look& seen, Vec2 from, Vec2 velocity, float ageSeconds) const {
    const float lead = ageSeconds * settings_.foresight;
    const float safety = settings_.safety;
    float cost = 0;
    Vec2 end = from;
    for (size_t k = 0; k < std::size(kSamples); ++k) {
        const float tau = kSamples[k];
        const float wk = kSampleWeight[k];
        const Vec2 s = clampToPlay(from + velocity * tau, ceiling_);
        end = s;
        const float g = (lead + tau) * seen.timeScale;
        auto near = [&](const Threat& t, float extra) {
            const float speed = t.v.length();
            const Vec2 q = speed * g > t.reach ? t.p + t.v * (t.reach / speed) : t.p + t.v * g;
            const float d = (s - q).length() - (kShipRadius + t.r + extra);
            if (d < 0) cost += wk * (12.0f - 4.0f * d);
            else if (d < safety) cost += wk * 3.0f * ((safety - d) / safety) * ((safety - d) / safety);
        };
        for (const Threat& t : seen.bullets) near(t, 0.0f);
        for (const Threat& t : seen.enemies) near(t, 0.15f);
        for (const Beam& b : seen.beams) {
            if (g < b.t0 - 0.15f || g > b.t1 + 0.1f) continue;
            if (s.y < b.yBottom - kShipRadius || s.y > b.yTop + kShipRadius) continue;
            const float d = std::fabs(s.x - b.x) - (b.halfWidth + kShipRadius);
            if (d < 0) cost += wk * (12.0f - 4.0f * d);
            else if (d < safety) cost += wk * 3.0f * ((safety - d) / safety);
        }
    }
    // A warning further off than the look-ahead: do not settle in its column.
    for (const Beam& b : seen.beams) {
        if (end.y < b.yBottom || end.y > b.yTop) continue;
        if (std::fabs(end.x - b.x) < b.halfWidth + kShipRadius + safety) cost += 4.0f;
    }
    return cost;
}

void DodgingBot::plan(const Look& seen, Vec2 ship, float ageSeconds) {
    if (random_.value() < settings_.lapseChance) return;  // looked away: the drag goes on

    // What it wants besides staying alive: a pickup, else the enemy above it in the gun's line.
    const Vec2* pickup = nullptr;
    float pickupDist = 1e9f;
    auto nearest = [&](const std::vector<Vec2>& list, float range) {
        for (const Vec2& p : list) {
            const float d = (p - ship).length();
            if (d < range && d < pickupDist && p.y > kMinY && p.y < kReachY && std::fabs(p.x) < kMaxX + 0.3f) {
                pickupDist = d;
                pickup = &p;
            }
        }
    };
    // A power-up first; a diamond only when it is close.
    nearest(seen.pickups, settings_.pickupRange);
    if (!pickup) nearest(seen.diamonds, settings_.diamondRange);
    ceiling_ = pickup ? kReachY : kMaxY;
    // Sticks with one enemy while it is in reach, leading it by the bullets' flight time.
    const Threat* prey = nullptr;
    float bestAim = 1e9f;
    for (const Threat& t : seen.enemies) {
        if (!t.target || t.p.y < ship.y + 1.5f || t.p.y > 7.5f || std::fabs(t.p.x) > kMaxX) continue;
        if (t.target == prey_) {
            prey = &t;
            break;
        }
        const float d = std::fabs(t.p.x - ship.x) + 0.3f * (t.p.y - ship.y);
        if (d < bestAim) {
            bestAim = d;
            prey = &t;
        }
    }
    prey_ = prey ? prey->target : 0;
    const bool aim = prey != nullptr;
    const float aimX = prey ? prey->p.x + prey->v.x * ((prey->p.y - ship.y) / kBulletSpeed + ageSeconds) : 0;

    const float horizon = kSamples[std::size(kSamples) - 1];
    float best = 1e30f;
    Vec2 bestVelocity{};
    // Still, creeping (to line up or reach something close), moving, and flat out.
    constexpr float kSpeedShares[] = {0.0f, 0.15f, 0.45f, 1.0f};
    for (float share : kSpeedShares) {
        const float speed = settings_.maxSpeed * share;
        const int count = share == 0 ? 1 : kDirections;
        for (int i = 0; i < count; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / kDirections;
            const Vec2 v{engine::det::cos(a) * speed, engine::det::sin(a) * speed};
            float cost = danger(seen, ship, v, ageSeconds);
            const Vec2 e = clampToPlay(ship + v * horizon, ceiling_);
            // While fetching, the pickup's pull replaces the pull home.
            if (!pickup) cost += settings_.homeWeight * (e.y - settings_.homeY) * (e.y - settings_.homeY);
            const float wall = std::max(0.0f, std::fabs(e.x) - 3.4f);
            cost += 1.5f * wall * wall;
            // Judged by how near the path passes, so that a fast pass counts as a fast pass and
            // not as an overshoot.
            if (pickup) cost += settings_.pickupWeight * closestOver(*pickup, ship, v, horizon);
            else if (aim) cost += settings_.aimWeight * std::fabs(ship.x + v.x * kAimAhead - aimX);
            cost += 0.02f * speed / settings_.maxSpeed;
            if (cost < best) {
                best = cost;
                bestVelocity = v;
            }
        }
    }

    // An unsteady hand: the drag goes roughly where it meant.
    const float speed = bestVelocity.length();
    if (speed > 0) {
        const float spread = (random_.value() + random_.value() - 1.0f) * settings_.aimNoiseDegrees * 0.0174533f;
        const float a = engine::det::atan2(bestVelocity.y, bestVelocity.x) + spread;
        const float f = std::max(0.1f, 1.0f + random_.range(-settings_.speedNoise, settings_.speedNoise));
        bestVelocity = Vec2{engine::det::cos(a), engine::det::sin(a)} * (speed * f);
    }
    drag_ = bestVelocity;
}

Vec2 DodgingBot::steer(engine::World& w, engine::Object& ship, Vec2 finger, float realDt) {
    const Vec2 at = ship.position().xy();
    const int every = std::max(1, settings_.planEveryFrames);
    if (frame_ % every == 0) {
        const size_t n = looks_.size();
        const size_t slot = static_cast<size_t>(frame_ / every) % n;
        look(w, ship, looks_[slot]);
        estimateEnemyVelocities(looks_[slot], looks_[(slot + n - 1) % n]);
        // Decide on the look taken a reaction time ago (or the oldest there is).
        const Look* seen = &looks_[slot];
        for (const Look& l : looks_)
            if (l.frame >= 0 && l.frame >= frame_ - settings_.reactionFrames && l.frame < seen->frame) seen = &l;
        plan(*seen, at, static_cast<float>(frame_ - seen->frame) * realDt);
    }
    ++frame_;

    const float scaling = ShipMovement::inputScaling;
    if (!(scaling > 0)) return finger;  // a frozen or reversed ship: nothing to steer
    engine::Camera* cam = engine::Camera::main();
    auto* movement = ship.getComponent<ShipMovement>();
    if (!cam || !movement) return finger;
    // Where the ship is headed: what the drag so far has asked for (before the first drag,
    // where it is). Steering from that, not from a reckoning of its own, keeps the finger
    // true to the ship whatever the screen's size.
    const Vec2 current = haveTarget_ ? movement->shipCurrent : at;
    const Vec2 next = clampToPlay(current + drag_ * realDt, std::max(ceiling_, current.y));
    const Vec2 fingerWorld = cam->screenToWorldPoint(engine::Vec3{finger.x, finger.y, 0}).xy();
    const Vec2 goal = fingerWorld + (next - current) * (1.0f / scaling);
    const Vec2 wanted = cam->worldToScreenPoint(engine::Vec3{goal.x, goal.y, 0}).xy();
    // The finger stays on the glass.
    const float margin = 4;
    const Vec2 moved{std::clamp(wanted.x, margin, static_cast<float>(w.screen().width) - margin),
                     std::clamp(wanted.y, margin, static_cast<float>(w.screen().height) - margin)};
    if (moved.x != finger.x || moved.y != finger.y) haveTarget_ = true;
    return moved;
}

}  // namespace vorsilt
