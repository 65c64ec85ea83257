#pragma once
// Moving objects along named paths: smooth curves through a list of points, travelled at
// an even speed that an easing curve then shapes, in scaled game time.
//
//   auto* tweens = world.system<engine::TweenSystem>();
//   const engine::Path* p = tweens->paths().find("Left");
//   Object& e = world.instantiate(*enemy, Vec3(p->points[0]));
//   tweens->moveAlongPath(e, "Left", 7.0f, [self = Handle<Spawner>(this)](int) {...}, 0);
//
// A completion callback may run after what it captured is gone: capture handles, not raw
// pointers.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/handle.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace engine {

enum class Ease { Linear, InSine, OutSine, InOutSine };
// Maps a time fraction in [0, 1] to a progress fraction in [0, 1] (clamped).
float ease(Ease e, float t);

// A Catmull-Rom curve (centripetal: no cusps or loops on uneven spacing) through every
// point, with the end points of an open path doubled so the curve starts and ends on them.
// An arc-length table lets it be walked by distance.
class Spline {
public:
    Spline() = default;
    Spline(const std::vector<Vec2>& points, bool closed);

    float length() const { return length_; }
    bool closed() const { return closed_; }
    // The point `distance` units along the curve (clamped to the ends; wraps when closed).
    Vec2 pointAt(float distance) const;
    // Unit direction of travel there (zero on a curve of no length).
    Vec2 directionAt(float distance) const;
    // Distance along the curve at which it passes control point `i`.
    float distanceOf(int pointIndex) const;
    int pointCount() const { return static_cast<int>(points_.size()); }

private:
    static constexpr int kSamplesPerSegment = 32;
    struct Cubic {
        Vec2 c0, c1, c2, c3;  // c0 + c1 u + c2 u^2 + c3 u^3
    };
    Vec2 evaluate(int segment, float u) const;   // u in [0, 1] within a segment
    void locate(float distance, int& segment, float& u) const;
    Vec2 control(int i) const;                   // with doubled ends / wrapping
    Cubic makeCubic(int segment) const;

    std::vector<Vec2> points_;
    std::vector<Cubic> cubics_;      // one per segment
    std::vector<float> cumulative_;  // arc length at each sample, kSamplesPerSegment per segment
    bool closed_ = false;
    int segments_ = 0;
    float length_ = 0;
};

struct Path {
    std::string name;
    std::vector<Vec2> points;  // world units
    bool closed = false;
    std::shared_ptr<const Spline> spline;  // kept by running tweens if the path is replaced
};

// Every named path, from content/paths/*.json and from code.
//   {"paths": {"Left": {"points": [[-4, 9], [0, 2], [4, -9]], "closed": false}}}
class PathLibrary {
public:
    // Reads every *.json under `dir` (in name order). Each problem is an error naming the
    // file and the JSON path ("paths/a.json: /paths/Left/points/2: ..."); a broken path is
    // left out whole, the others still load.
    bool loadDirectory(const std::string& dir, std::vector<std::string>& errors);
    bool loadFile(const std::string& file, std::vector<std::string>& errors);
    bool loadText(const std::string& fileName, const std::string& text, std::vector<std::string>& errors);
    // Adds or replaces a path; false (with a log line) when it has no points or a
    // coordinate is not finite.
    bool add(const std::string& name, std::vector<Vec2> points, bool closed = false);

    const Path* find(const std::string& name) const;
    // Sorted names, for content checks (Content::setResources("path", ...)).
    std::vector<std::string> names() const;
    std::size_t size() const { return paths_.size(); }

private:
    std::map<std::string, Path> paths_;
};

struct TweenId {
    uint32_t index1 = 0;  // slot + 1; 0: none
    uint32_t generation = 0;
    constexpr bool valid() const { return index1 != 0; }
    constexpr bool operator==(const TweenId&) const = default;
};

struct TweenOptions {
    Ease ease = Ease::InOutSine;
    // Turns the object about z so that its local up points along the direction of travel.
    bool orientToPath = false;
};

// The tweens of a world. They advance in the update phase by the frame's scaled delta
// time, so the time scale slows, speeds and stops them. A tween pauses while its object is
// switched off and dies silently (no callback) once the object is destroyed.
class TweenSystem final : public WorldSystem {
public:
    explicit TweenSystem(World& world);
    ~TweenSystem() override;

    PathLibrary& paths() { return paths_; }
    const PathLibrary& paths() const { return paths_; }

    // Puts `object` on the path's first point now and moves it along the path over
    // `seconds`, then calls onComplete(param) once. An unknown path logs a line and gives
    // an invalid id; nothing moves and nothing is called.
    TweenId moveAlongPath(Object& object, const std::string& pathName, float seconds,
                          std::function<void(int)> onComplete, int param, Ease ease = Ease::InOutSine);
    TweenId moveAlongPath(Object& object, const std::string& pathName, float seconds,
                          std::function<void(int)> onComplete, int param, const TweenOptions& options);

    // Stops it where it is, without its callback. Unknown or finished ids are ignored.
    void kill(TweenId id);
    void killAll(const Object& object);
    bool isActive(TweenId id) const;
    int activeCount() const { return active_; }

    void update(World& world) override;
    // The scene's tweens die with its objects, and the slots are handed out again as a new
    // system would: tweens advance in slot order, so the order of a run's completions must
    // not depend on what ran before it in the process.
    void sceneUnloaded(World& world) override;

private:
    struct Tween {
        Handle<Object> object;
        std::shared_ptr<const Spline> spline;
        std::function<void(int)> onComplete;
        double elapsed = 0;
        double seconds = 0;
        float z = 0;
        int param = 0;
        uint64_t bornInUpdate = 0;  // started by a callback during that update: waits for the next
        uint32_t generation = 1;
        Ease ease = Ease::InOutSine;
        bool orient = false;
        bool active = false;
    };
    void place(Tween& t, float progress);
    void release(uint32_t slot);

    PathLibrary paths_;
    std::vector<Tween> slots_;
    std::vector<uint32_t> free_;
    int active_ = 0;
    uint64_t updateCount_ = 0;
    bool updating_ = false;
};

}  // namespace engine
