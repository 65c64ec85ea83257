#pragma once
// What there is to draw, as plain data: sprite renderers, mesh renderers, texts and
// particle emitters in the world, widgets on canvases. A renderer (or a test) asks for the
// frame's draw list and never looks at components itself.
//
//   engine::DrawList list;               // keep it: capacity is reused frame to frame
//   engine::buildDrawList(world, list);
//   for (const engine::DrawItem& item : list.items) ...
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/random.h"
#include "platform/reflect.h"

namespace engine {

// A sprite by name (from content/art). Empty: nothing to show.
struct SpriteRef {
    std::string name;
    bool empty() const { return name.empty(); }
    bool operator==(const SpriteRef&) const = default;
};

template <>
struct Codec<SpriteRef> {
    static const char* kind() { return "sprite"; }
    // "name" or null (no sprite).
    static void read(const json& j, SpriteRef& v, LoadContext& ctx, const std::string& path);
};

class SpriteRenderer : public Component {
public:
    SpriteRef sprite;
    Color color{1, 1, 1, 1};
    bool flipX = false, flipY = false;
    int sortingLayer = 0;
    int sortingOrder = 0;
    Vec2 size{1, 1};       // world size of the sprite at scale 1
    std::string material;  // a shader effect the renderer knows by name ("" = plain tint)

    static void reflect(Reflect<SpriteRenderer>& r);
};

class MeshRenderer : public Component {
public:
    std::string mesh = "quad";  // "quad", "circle", "ring", or a sprite's name
    Color materialColor{1, 1, 1, 1};
    int sortingLayer = 0;
    int sortingOrder = 0;
    Vec2 size{1, 1};

    static void reflect(Reflect<MeshRenderer>& r);
};

enum class TextAlign : int { Left, Center, Right };

template <>
struct Codec<TextAlign> {
    static const char* kind() { return "text alignment"; }
    // "Left", "Center", "Right" (or 0, 1, 2).
    static void read(const json& j, TextAlign& v, LoadContext& ctx, const std::string& path);
};

// A text in the world (fontSize x kWorldUnitsPerPoint units per line) or, on an object
// with a RectTransform, on its canvas (fontSize in canvas pixels).
class Text : public Component {
public:
    std::string text;
    Color color{1, 1, 1, 1};
    Color outlineColor{0, 0, 0, 1};
    float outlineWidth = 0;  // fraction of the glyph size, 0..0.5
    float fontSize = 36;
    TextAlign alignment = TextAlign::Center;
    bool screenSpace = false;  // set when created on an object with a RectTransform
    bool raycastTarget = false;
    int sortingLayer = 0;
    int sortingOrder = 0;

    // World texts: this many world units per point of fontSize.
    static constexpr float kWorldUnitsPerPoint = 0.1f;

    void setText(const std::string& s) { text = s; }
    const std::string& getText() const { return text; }
    bool isScreenSpace() const;

    void onCreate() override;
    static void reflect(Reflect<Text>& r);
};

// Particles simulated by the emitter itself, in scaled time, in arrays sized once
// (maxParticles). Each emitter draws from its own generator, seeded from the world's seed
// and its creation order, so effects never disturb the game's random sequence.
class ParticleEmitter : public Component {
public:
    float rate = 10;          // particles per second while playing
    int burst = 0;            // emitted at once when it starts playing
    float lifetime = 1;       // seconds
    float startSpeed = 2;     // world units per second
    float spreadAngle = 360;  // degrees, a cone centred on the object's up
    float radius = 0;         // particles start within this distance of the object
    float startSize = 0.2f;
    float endSize = 0;
    Color startColor{1, 1, 1, 1};
    Color endColor{1, 1, 1, 0};
    float gravity = 0;        // world units per second squared, downward
    bool playOnStart = true;
    bool loop = true;
    float duration = 1;       // seconds of emission per cycle when not looping forever
    bool worldSpace = true;   // false: particles move with the emitter
    int maxParticles = 200;
    SpriteRef sprite{"circle"};
    int sortingLayer = 0;
    int sortingOrder = 0;

    struct Particle {
        Vec2 position;  // world (or local when !worldSpace)
        Vec2 velocity;
        float age = 0;
        float life = 1;
        float angle = 0;
    };

    void play();
    void stop();  // stops emitting; living particles run out
    void clear(); // removes every particle now
    void emit(int count);
    bool isPlaying() const { return playing_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    // Advances by `dt` seconds; the emitter calls it each frame with scaled delta time.
    void simulate(float dt);

    void onCreate() override;
    void onEnable() override;  // shown again: starts over, as when it first started
    void onStart() override;
    void onFrame() override;
    static void reflect(Reflect<ParticleEmitter>& r);

    ParticleEmitter() = default;
    ParticleEmitter(const ParticleEmitter& o);

private:
    void reserve();
    std::vector<Particle> particles_;
    Random random_;
    float emitDebt_ = 0;  // fraction of a particle owed by the rate
    float elapsed_ = 0;   // in the current cycle
    bool playing_ = false;
    bool started_ = false;
};

// The component of exactly type T on `o` (not a subclass): a pointer compare instead of
// a cast, for walks that run every frame. It may be one destroyed this frame; callers that
// draw or hit-test check isActiveAndEnabled().
template <class T>
T* exactComponent(const Object& o) {
    const TypeInfo* want = &typeInfo<T>();
    for (const auto& c : o.components())
        if (&c->type() == want) return static_cast<T*>(c.get());
    return nullptr;
}

// ---- the draw list ------------------------------------------------------------------------

enum class DrawKind : uint8_t { Sprite, Mesh, Text, Particle, Image, UIText };

// A 2D affine transform: world (or canvas) = m * local. Columns a=(m[0],m[1]), b=(m[2],m[3]),
// translation (m[4], m[5]).
struct Affine2 {
    float m[6] = {1, 0, 0, 1, 0, 0};
    Vec2 apply(Vec2 p) const { return {m[0] * p.x + m[2] * p.y + m[4], m[1] * p.x + m[3] * p.y + m[5]}; }
};

struct DrawItem {
    DrawKind kind = DrawKind::Sprite;
    bool screenSpace = false;  // canvas items: rect and transform in screen pixels
    int layer = 0;             // world: sorting layer; canvas: the canvas's sorting order
    int order = 0;             // sorting order (canvas items: hierarchy position)
    uint64_t serial = 0;       // creation order, the last tie-breaker
    Affine2 transform;         // maps the unit square [-0.5, 0.5]^2 onto the item (size included;
                               // flips are left to the renderer); texts: their anchor point
    Vec2 size{1, 1};           // world units, or pixels for canvas items
    Rect rect;                 // canvas items: the rectangle in screen pixels
    Color color{1, 1, 1, 1};   // final tint (alpha of groups already applied)
    const std::string* name = nullptr;  // sprite or mesh name; null: none
    const std::string* material = nullptr;
    bool flipX = false, flipY = false;
    // Texts.
    const std::string* text = nullptr;
    float fontSize = 0;        // world units per line for world texts, pixels for canvas texts
    Color outlineColor{0, 0, 0, 0};
    float outlineWidth = 0;
    TextAlign alignment = TextAlign::Center;
    float fillAmount = 1;      // images
    int fillMethod = 0;        // images: ImageFill
    // Images: screen pixels per sprite pixel of a sprite's nine-slice insets (0: stretch
    // the whole sprite). Corners keep their size, edges stretch one way, the middle both.
    float sliceScale = 0;
    // Canvas items inside a scroll view: only what lies in `clip` (screen pixels) shows.
    bool clipped = false;
    Rect clip;
    const Component* source = nullptr;
};

struct DrawList {
    std::vector<DrawItem> items;
    Color background{0, 0, 0, 1};  // the main camera's background colour
    float orthographicSize = 8;    // the main camera's, for the renderer's projection
    Vec2 cameraPosition;
    int screenWidth = 0, screenHeight = 0;
    // The record's notice to the player (Store::playerNotice), drawn last as a band across
    // the top of the screen; the band's items point here.
    std::string notice;
    void clear() { items.clear(); }
    // Reused by buildDrawList so a warm list allocates nothing.
    struct SortKey {
        int layer, order;
        uint32_t index;
    };
    std::vector<DrawItem> unsorted;
    std::vector<SortKey> keys;
    std::vector<std::pair<const Component*, std::size_t>> canvasScratch;
};

// Everything visible this frame: world items sorted by (sorting layer, sorting order,
// creation order), then canvas items in canvas order (canvas sorting order, then
// hierarchy: later siblings on top). A scroll view clips what is under it to its viewport
// (nested views to the part they share); items wholly outside are left out.
// Last, over everything, the record's notice when it has one.
// Pointers in items stay valid until objects change.
void buildDrawList(World& world, DrawList& out);

}  // namespace engine
