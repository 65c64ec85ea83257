/*
 * Moves objects along smooth curves named in JSON. Loading turns each list of points into a
 * spline: cubic pieces plus a table of running lengths, so that a distance along the curve can be
 * turned into a position. A move looks its path up by name, so the path has to be loaded first,
 * and then shares that spline. Each update adds the frame's scaled time, eases it into a share of
 * the curve's length and places the object there. Finished or killed moves give their slot back
 * for reuse, and a generation number keeps old ids from matching the new occupant.
 */
#include "platform/tween.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/data_reader.h"
#include "platform/log.h"

namespace engine {

// The two end tests return exactly 0 and 1, so rounding in the trigonometry can't leave a move
// just short of its end. Between them InOutSine at 0.25, for example, gives 0.5 * (1 - cos 45°),
// about 0.146.
float ease(Ease e, float t) {
    if (!(t > 0)) return 0;  // also NaN
    if (t >= 1) return 1;
    switch (e) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1.0f - det::cos(t * kPi * 0.5f);
        case Ease::OutSine: return det::sin(t * kPi * 0.5f);
        case Ease::InOutSine: return 0.5f * (1.0f - det::cos(t * kPi));
    }
    // An ease with no case above runs linearly.
    return t;
}

// ---- Spline ----------------------------------------------------------------------------

namespace {
// Knot spacing of a centripetal curve: the square root of the chord length. Below this
// two points count as one.
constexpr double kKnotEpsilon = 1e-6;

// Double precision for the tangents, which subtract quotients of nearly equal size when points lie
// close together.
struct DVec {
    double x, y;
};
DVec operator-(DVec a, DVec b) { return {a.x - b.x, a.y - b.y}; }
DVec operator+(DVec a, DVec b) { return {a.x + b.x, a.y + b.y}; }
DVec operator*(DVec a, double s) { return {a.x * s, a.y * s}; }
// Points 4 units apart are 2 knots apart; the epsilon above therefore corresponds to a distance of
// 1e-12.
double knot(DVec a, DVec b) { return std::sqrt(det::hypot(b.x - a.x, b.y - a.y)); }
DVec toD(Vec2 v) { return {v.x, v.y}; }
}  // namespace

// Four points make three segments when open and four when closed, the last leading back to the
// first point. The cubics have to exist before the length table, because evaluate() reads them.
// With fewer than two points there are no segments and the table is a single 0.
Spline::Spline(const std::vector<Vec2>& points, bool closed) : points_(points), closed_(closed) {
    const int n = static_cast<int>(points_.size());
    segments_ = n < 2 ? 0 : (closed_ ? n : n - 1);
    cubics_.reserve(static_cast<std::size_t>(segments_));
    for (int i = 0; i < segments_; ++i) cubics_.push_back(makeCubic(i));
    cumulative_.assign(static_cast<std::size_t>(segments_) * kSamplesPerSegment + 1, 0.0f);
    // Summed in double so that rounding doesn't build up over many short chords.
    double total = 0;
    Vec2 prev = n ? points_[0] : Vec2{};
    for (int s = 0; s < segments_; ++s)
        for (int k = 1; k <= kSamplesPerSegment; ++k) {
            Vec2 p = evaluate(s, static_cast<float>(k) / kSamplesPerSegment);
            total += distance(prev, p);
            prev = p;
            cumulative_[static_cast<std::size_t>(s * kSamplesPerSegment + k)] = static_cast<float>(total);
        }
    // Equal to the last table entry, being the same sum cast the same way.
    length_ = static_cast<float>(total);
}

// makeCubic() asks for points from one before to two after a segment's start, so i can leave the
// list at both ends. C++ remainders keep the sign, hence the second modulo: with 4 points, -1
// becomes 3.
Vec2 Spline::control(int i) const {
    const int n = static_cast<int>(points_.size());
    if (closed_) return points_[static_cast<std::size_t>(((i % n) + n) % n)];
    return points_[static_cast<std::size_t>(std::clamp(i, 0, n - 1))];  // the ends doubled
}

// Gives coefficients in rising powers of u. They add up to p2 at u = 1, so a segment ends where
// the next begins.
Spline::Cubic Spline::makeCubic(int s) const {
    const DVec p0 = toD(control(s - 1)), p1 = toD(control(s)), p2 = toD(control(s + 1)), p3 = toD(control(s + 2));
    const double d0 = knot(p0, p1), d1 = knot(p1, p2), d2 = knot(p2, p3);
    auto f = [](DVec v) { return Vec2{static_cast<float>(v.x), static_cast<float>(v.y)}; };
    if (d1 < kKnotEpsilon) return {f(p1), {}, {}, {}};  // a repeated point: the segment stands still
    // Tangents of the non-uniform curve, scaled to this segment (Hermite form). Where a
    // neighbour coincides with its point (the doubled ends) the tangent's limit is zero.
    DVec m1{0, 0}, m2{0, 0};
    // For evenly spaced points on a line at 0, 1 and 2 this is 1 - 2/2 + 1 = 1, half the distance
    // between the outer two.
    if (d0 >= kKnotEpsilon) m1 = ((p1 - p0) * (1 / d0) - (p2 - p0) * (1 / (d0 + d1)) + (p2 - p1) * (1 / d1)) * d1;
    if (d2 >= kKnotEpsilon) m2 = ((p2 - p1) * (1 / d1) - (p3 - p1) * (1 / (d1 + d2)) + (p3 - p2) * (1 / d2)) * d1;
    return {f(p1), f(m1), f(p1 * -3 + m1 * -2 + p2 * 3 + m2 * -1), f(p1 * 2 + m1 + p2 * -2 + m2)};
}

Vec2 Spline::evaluate(int s, float u) const {
    const Cubic& c = cubics_[static_cast<std::size_t>(s)];
    return c.c0 + (c.c1 + (c.c2 + c.c3 * u) * u) * u;
}

// Needs at least one segment, since the clamp below subtracts 2 from the table size; pointAt()
// checks that first.
void Spline::locate(float d, int& segment, float& u) const {
    // The sample interval holding d, then a straight-line share of it.
    auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), d);
    // The last entry not above d, so that zero-length intervals are skipped: in a table 0, 1, 1, 3
    // a d of 1 picks the interval from 1 to 3.
    std::size_t j = it == cumulative_.begin() ? 0 : static_cast<std::size_t>(it - cumulative_.begin()) - 1;
    // A d equal to the whole length finds the last entry, which starts no interval.
    j = std::min(j, cumulative_.size() - 2);
    const float a = cumulative_[j], b = cumulative_[j + 1];
    segment = static_cast<int>(j / kSamplesPerSegment);
    const float u0 = static_cast<float>(j % kSamplesPerSegment) / kSamplesPerSegment;
    const float du = 1.0f / kSamplesPerSegment;
    const float target = d - a;
    if (!(b > a) || target <= 0) {
        u = u0;
        return;
    }
    // Past this test the target lies strictly inside the interval, so the errors at its two ends
    // have opposite signs, as the solver needs.
    if (target >= b - a) {
        u = u0 + du;
        return;
    }
    // The curve's speed changes inside one sample (most near the ends, where it slows to
    // nothing), so a straight share of the interval is not even in distance. Solve for the
    // chord length instead (regula falsi, Illinois variant): a few evaluations at most.
    const Vec2 start = evaluate(segment, u0);
    // The errors are chord length minus target, at both ends known without evaluating. With an
    // interval of 2 and a target of 0.5 they are -0.5 and 1.5, and the first guess is 0.25, the
    // straight share.
    float lo = 0, hi = 1, flo = -target, fhi = (b - a) - target;
    int side = 0;
    float f = target / (b - a);
    for (int i = 0; i < 8; ++i) {
        f = (lo * fhi - hi * flo) / (fhi - flo);
        const float err = distance(start, evaluate(segment, u0 + f * du)) - target;
        if (std::fabs(err) <= 1e-4f * (b - a)) break;
        if (err > 0) {
            hi = f;
            fhi = err;
            // When the same end moves twice running, the other end's error is halved; otherwise
            // that end could stay put and the guesses creep in from one side.
            if (side == -1) flo *= 0.5f;
            side = -1;
        } else {
            lo = f;
            flo = err;
            if (side == 1) fhi *= 0.5f;
            side = 1;
        }
    }
    u = u0 + f * du;
}

Vec2 Spline::pointAt(float d) const {
    if (points_.empty()) return {};
    if (segments_ == 0 || !(length_ > 0)) return points_[0];
    // NaN or infinity would pass through fmod as NaN, so it counts as the start.
    if (!std::isfinite(d)) d = 0;
    if (closed_) {
        d = std::fmod(d, length_);
        // fmod keeps the sign: on a loop of length 10, -3 stays -3 and becomes 7 here.
        if (d < 0) d += length_;
    } else {
        // Outside its length an open curve rests on its given end points, returned exactly rather
        // than evaluated.
        if (d <= 0) return points_.front();
        if (d >= length_) return points_.back();
    }
    int s;
    float u;
    locate(d, s, u);
    return evaluate(s, u);
}

Vec2 Spline::directionAt(float d) const {
    if (!(length_ > 0)) return {};
    // A short chord around d: well defined at the doubled ends, where the curve's own
    // derivative vanishes.
    const float h = std::max(length_ * 1e-3f, 1e-4f);
    float a = d - h, b = d + h;
    if (!closed_) {
        // Near an end the chord is shifted inwards instead of shortened. On a length of 10, h is
        // 0.01, so at d = 0 it runs from 0 to 0.02. A closed curve needs no shift, as pointAt()
        // wraps.
        a = std::clamp(a, 0.0f, length_ - 2 * h);
        b = std::clamp(b, 2 * h, length_);
    }
    return (pointAt(b) - pointAt(a)).normalized();
}

// Distance at which the curve reaches point i. On a closed curve the index one past the last point
// means a full lap, so it gives the whole length and not 0.
float Spline::distanceOf(int i) const {
    if (segments_ == 0 || i <= 0) return 0;
    if (i >= segments_) return length_;
    return cumulative_[static_cast<std::size_t>(i * kSamplesPerSegment)];
}

// ---- PathLibrary ---------------------------------------------------------------------------

namespace {
// True for an empty list, so add() tests for that separately.
bool finitePoints(const std::vector<Vec2>& pts) {
    return std::all_of(pts.begin(), pts.end(), [](Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}
}  // namespace

// A bad file doesn't stop the others. The result covers only errors added by this call, not those
// already in the list.
bool PathLibrary::loadDirectory(const std::string& dir, std::vector<std::string>& errors) {
    std::vector<std::string> files;
    if (!jsonFilesIn(dir, files, errors)) return false;
    const std::size_t before = errors.size();
    for (const auto& f : files) loadFile(f, errors);
    return errors.size() == before;
}

bool PathLibrary::loadFile(const std::string& file, std::vector<std::string>& errors) {
    std::string text;
    return readTextFile(file, text, errors) && loadText(file, text, errors);
}

// False can still mean that paths were added: each sound one goes in even when its neighbours are
// rejected.
bool PathLibrary::loadText(const std::string& fileName, const std::string& text, std::vector<std::string>& errors) {
    const std::size_t before = errors.size();
    DataReader r(fileName, errors);
    json doc;
    if (!r.parse(text, "paths", doc)) return false;
    r.onlyKeys(doc, "", {"paths"}, "a path file");
    const json* paths = r.section(doc, "paths", "", true);
    if (!paths) return false;
    for (auto it = paths->begin(); it != paths->end(); ++it) {
        const std::string& name = it.key();
        const std::string at = "/paths/" + DataReader::key(name);
        const json& p = it.value();
        const std::size_t pathErrors = errors.size();
        if (name.empty()) r.error(at, "a path needs a name");
        if (!p.is_object()) {
            r.error(at, "expected an object with \"points\", got " + std::string(p.type_name()));
            continue;
        }
        r.onlyKeys(p, at, {"points", "closed"}, "a path");
        bool closed = false;
        r.boolean(p, "closed", at, closed);
        std::vector<Vec2> points;
        if (!p.contains("points")) {
            r.error(at, "a path needs \"points\"");
        } else if (!p["points"].is_array() || p["points"].empty()) {
            r.error(at + "/points", "expected a list of at least one [x, y] point");
        } else {
            const json& list = p["points"];
            for (std::size_t i = 0; i < list.size(); ++i) {
                const json& q = list[i];
                if (!q.is_array() || q.size() != 2 || !isFloat(q[0]) || !isFloat(q[1])) {
                    r.error(at + "/points/" + std::to_string(i), "expected [x, y] in world units, got " + q.dump());
                    // Goes on to the next point so that one load reports every bad one; the error
                    // count below then drops the whole path.
                    continue;
                }
                points.push_back({q[0].get<float>(), q[1].get<float>()});
            }
        }
        // add() would replace the earlier path, so keeping the first depends on this check.
        if (!name.empty() && paths_.count(name))
            r.error(at, "path '" + name + "' is already defined; the first one is kept");
        if (errors.size() != pathErrors) continue;  // a broken path is left out, never half-read
        add(name, std::move(points), closed);
    }
    return errors.size() == before;
}

// Unlike loading, a direct call with a known name replaces that path. Moves already running keep
// the old spline through their shared pointer.
bool PathLibrary::add(const std::string& name, std::vector<Vec2> points, bool closed) {
    if (points.empty() || !finitePoints(points)) {
        logLine("Path '" + name + "' is not added: it needs at least one point with finite coordinates");
        return false;
    }
    Path& p = paths_[name];
    p.name = name;
    p.closed = closed;
    // Has to come before the move below, which empties the points.
    p.spline = std::make_shared<const Spline>(points, closed);
    p.points = std::move(points);
    return true;
}

// Points at the library's own entry, so a later add() under that name changes what the caller
// sees.
const Path* PathLibrary::find(const std::string& name) const {
    auto it = paths_.find(name);
    return it == paths_.end() ? nullptr : &it->second;
}

std::vector<std::string> PathLibrary::names() const {
    std::vector<std::string> out;
    out.reserve(paths_.size());
    for (const auto& [name, p] : paths_) out.push_back(name);
    return out;
}

// ---- TweenSystem -------------------------------------------------------------------------------

TweenSystem::TweenSystem(World&) {}
TweenSystem::~TweenSystem() = default;

TweenId TweenSystem::moveAlongPath(Object& object, const std::string& pathName, float seconds,
                                   std::function<void(int)> onComplete, int param, Ease e) {
    TweenOptions o;
    o.ease = e;
    return moveAlongPath(object, pathName, seconds, std::move(onComplete), param, o);
}

// On failure the id is empty and onComplete is never called. Earlier moves of the same object
// aren't stopped: with two running, the one in the higher slot is placed last in each update and
// wins.
TweenId TweenSystem::moveAlongPath(Object& object, const std::string& pathName, float seconds,
                                   std::function<void(int)> onComplete, int param, const TweenOptions& options) {
    const Path* path = paths_.find(pathName);
    if (!path) {
        logLine("Tween: no path named '" + pathName + "' for '" + object.path() + "'; it stays where it is");
        return {};
    }
    if (object.isDestroyed()) return {};
    uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    Tween& t = slots_[slot];
    t.object = &object;
    t.spline = path->spline;
    t.onComplete = std::move(onComplete);
    t.elapsed = 0;
    t.seconds = std::isfinite(seconds) && seconds > 0 ? seconds : 0;  // odd times finish on the next update
    // Paths are flat, so the depth at the start is kept for the whole move.
    t.z = object.position().z;
    t.param = param;
    t.ease = options.ease;
    t.orient = options.orientToPath;
    // A callback may start a move in a slot the running pass hasn't reached yet; this mark stops
    // that pass from advancing it by a frame it didn't live through.
    t.bornInUpdate = updating_ ? updateCount_ : 0;
    t.active = true;
    ++active_;
    // The object jumps to the start of the path at once, not on the next update.
    place(t, 0);
    return {slot + 1, t.generation};
}

// Progress is a share of length, not of segments: 0.25 on a curve 8 long is 2 units in, however
// the points are spread. Speed is therefore even under a linear ease.
void TweenSystem::place(Tween& t, float progress) {
    Object* o = t.object.get();
    if (!o) return;
    const float d = progress * t.spline->length();
    const Vec2 p = t.spline->pointAt(d);
    o->setPosition({p.x, p.y, t.z});
    if (t.orient) {
        const Vec2 dir = t.spline->directionAt(d);
        // The angle is measured from +x, so taking off 90 turns the object's own +y along the
        // path: heading straight up means no rotation. Without a direction, as on a single-point
        // path, the rotation is left alone.
        if (dir.sqrLength() > 0) o->setRotation(Quat::fromZ(det::atan2(dir.y, dir.x) * kRad2Deg - 90.0f));
    }
}

// Call only for an active slot; a second call would list the slot as free twice and upset the
// active count. Raising the generation makes every id handed out for this use stale.
void TweenSystem::release(uint32_t slot) {
    Tween& t = slots_[slot];
    t.active = false;
    t.object.reset();
    t.spline.reset();
    t.onComplete = nullptr;
    ++t.generation;
    --active_;
    free_.push_back(slot);
}

// The object stays where it is and onComplete isn't called. A stale id does nothing.
void TweenSystem::kill(TweenId id) {
    if (isActive(id)) release(id.index1 - 1);
}

void TweenSystem::killAll(const Object& object) {
    for (uint32_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].active && slots_[i].object.get() == &object) release(i);
}

bool TweenSystem::isActive(TweenId id) const {
    if (!id.valid() || id.index1 > slots_.size()) return false;
    const Tween& t = slots_[id.index1 - 1];
    return t.active && t.generation == id.generation;
}

void TweenSystem::update(World& world) {
    if (active_ == 0) return;
    const double dt = world.time().deltaTime;
    ++updateCount_;
    updating_ = true;
    // Indexes, not iterators: a completion callback may start (and grow) or kill tweens.
    for (uint32_t i = 0; i < slots_.size(); ++i) {
        Tween& t = slots_[i];
        if (!t.active || t.bornInUpdate == updateCount_) continue;  // started by a callback just now
        Object* o = t.object.get();
        if (!o || o->isDestroyed()) {
            release(i);  // silently: its object is gone
            continue;
        }
        // A move on an inactive object is paused: its time stands still and goes on from there
        // once the object is active again.
        if (!o->activeInHierarchy()) continue;
        t.elapsed += dt;
        // Summed steps can fall just short: fifty of 0.02f come to about 0.99999998, and without
        // the margin a one-second move would take an extra frame. A duration of 0 is done here
        // too, so the division below never sees it.
        const bool done = t.elapsed >= t.seconds - 1e-6;
        place(t, done ? 1.0f : ease(t.ease, static_cast<float>(t.elapsed / t.seconds)));
        if (!done) continue;
        // Taken out first, since release() clears it.
        std::function<void(int)> fn = std::move(t.onComplete);
        const int param = t.param;
        // A handle, because the callback may destroy the object before the log line asks for its
        // path.
        const Handle<Object> target = o;
        release(i);  // before the call, which may reuse the slot
        if (!fn) continue;
        // One failing callback mustn't keep the remaining moves from updating or leave updating_
        // set.
        try {
            fn(param);
        } catch (const std::exception& e) {
            logLine("Tween on '" + (target ? target->path() : std::string("?")) + "': completion failed: " + e.what());
        }
    }
    updating_ = false;
}

// Moves of objects that outlive the scene carry on. Slot order is also update order, so resetting
// the free list once nothing runs makes the next scene's moves update in the order they are
// started.
void TweenSystem::sceneUnloaded(World&) {
    for (uint32_t i = 0; i < slots_.size(); ++i) {
        if (!slots_[i].active) continue;
        const Object* o = slots_[i].object.get();
        if (!o || o->isDestroyed()) release(i);
    }
    // Taken from the back: the lowest slot first, as a new system grows them.
    if (active_ == 0) std::sort(free_.begin(), free_.end(), std::greater<>());
}

VORSILT_WORLD_MODULE(200, TweenSystem);

}  // namespace engine
