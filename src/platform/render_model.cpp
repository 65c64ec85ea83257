/*
 * Turns the visual components of a world into one flat list of draw items, back to front, and
 * defines how those components read their settings and how particles live. buildDrawList gathers
 * the world items, sorts them by layer and order, then appends the widgets of the root canvases
 * and last a notice band. Position in the list is the draw order, so later items cover earlier
 * ones. Items point at names and texts inside components and the list itself instead of copying
 * them, so a list is good only while those components stay alive and unchanged.
 */
#include "platform/render_model.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "platform/camera.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/canvas_group.h"
#include "platform/widgets/image.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/scroll_rect.h"

namespace engine {

// ---- settings -------------------------------------------------------------------------------

void Codec<SpriteRef>::read(const json& j, SpriteRef& v, LoadContext& ctx, const std::string& path) {
    // Null clears the name, which draws nothing for a SpriteRenderer and leaves an Image as a
    // plain coloured rectangle item without a name.
    if (j.is_null()) {
        v.name.clear();
    } else if (j.is_string()) {
        v.name = j.get<std::string>();
        // The name is stored before it is checked, so an unknown sprite is reported but still kept
        // in the setting.
        ctx.requireResource("sprite", v.name, path);
    } else {
        ctx.error(path, "expected a sprite name, got " + std::string(j.type_name()));
    }
}

void Codec<TextAlign>::read(const json& j, TextAlign& v, LoadContext& ctx, const std::string& path) {
    // The position in this table is cast straight to TextAlign, so the two orders must agree. A
    // wrong name is reported and leaves v as it was.
    static const char* names[] = {"Left", "Center", "Right"};
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        for (int i = 0; i < 3; ++i)
            if (s == names[i]) {
                v = static_cast<TextAlign>(i);
                return;
            }
        ctx.error(path, "expected \"Left\", \"Center\" or \"Right\", got \"" + s + "\"");
    } else if (j.is_number_integer() && j.get<long long>() >= 0 && j.get<long long>() <= 2) {
        // The range was tested as long long, so narrowing to int cannot wrap a large number into
        // 0..2. 1 gives the same as "Center", while 1.0 is not an integer to the parser and is
        // reported.
        v = static_cast<TextAlign>(j.get<int>());
    } else {
        ctx.error(path, "expected \"Left\", \"Center\" or \"Right\", got " + j.dump());
    }
}

// The quoted names are the keys content uses, so renaming one breaks existing content even when
// the member stays the same.
void SpriteRenderer::reflect(Reflect<SpriteRenderer>& r) {
    r.field("sprite", &SpriteRenderer::sprite)
        .field("color", &SpriteRenderer::color)
        .field("flipX", &SpriteRenderer::flipX)
        .field("flipY", &SpriteRenderer::flipY)
        .field("sortingLayer", &SpriteRenderer::sortingLayer)
        .field("sortingOrder", &SpriteRenderer::sortingOrder)
        .field("size", &SpriteRenderer::size)
        .field("material", &SpriteRenderer::material);
}
// Runs during static initialisation. The registered TypeInfo is also what the draw list compares
// against to recognise a component.
VORSILT_REGISTER(SpriteRenderer);

void MeshRenderer::reflect(Reflect<MeshRenderer>& r) {
    r.field("mesh", &MeshRenderer::mesh)
        .field("materialColor", &MeshRenderer::materialColor)
        .field("sortingLayer", &MeshRenderer::sortingLayer)
        .field("sortingOrder", &MeshRenderer::sortingOrder)
        .field("size", &MeshRenderer::size);
}
VORSILT_REGISTER(MeshRenderer);

void Text::reflect(Reflect<Text>& r) {
    r.field("text", &Text::text)
        .field("color", &Text::color)
        .field("outlineColor", &Text::outlineColor)
        .field("outlineWidth", &Text::outlineWidth)
        .field("fontSize", &Text::fontSize)
        .field("alignment", &Text::alignment)
        .field("screenSpace", &Text::screenSpace)
        .field("raycastTarget", &Text::raycastTarget)
        .field("sortingLayer", &Text::sortingLayer)
        .field("sortingOrder", &Text::sortingOrder)
        .method("setText", &Text::setText);
}
VORSILT_REGISTER(Text);

void Text::onCreate() {
    if (getComponent<RectTransform>()) screenSpace = true;
}

// Asks again on each call instead of trusting onCreate alone, because the object can come under a
// Canvas later. A true result keeps the text out of the world pass; it is then drawn when the walk
// of a root canvas reaches it.
bool Text::isScreenSpace() const {
    return screenSpace || getComponent<RectTransform>() || object().getComponentInParent<Canvas>();
}

// ---- particles ------------------------------------------------------------------------------

void ParticleEmitter::reflect(Reflect<ParticleEmitter>& r) {
    r.field("rate", &ParticleEmitter::rate)
        .field("burst", &ParticleEmitter::burst)
        .field("lifetime", &ParticleEmitter::lifetime)
        .field("startSpeed", &ParticleEmitter::startSpeed)
        .field("spreadAngle", &ParticleEmitter::spreadAngle)
        .field("radius", &ParticleEmitter::radius)
        .field("startSize", &ParticleEmitter::startSize)
        .field("endSize", &ParticleEmitter::endSize)
        .field("startColor", &ParticleEmitter::startColor)
        .field("endColor", &ParticleEmitter::endColor)
        .field("gravity", &ParticleEmitter::gravity)
        .field("playOnStart", &ParticleEmitter::playOnStart)
        .field("loop", &ParticleEmitter::loop)
        .field("duration", &ParticleEmitter::duration)
        .field("worldSpace", &ParticleEmitter::worldSpace)
        .field("maxParticles", &ParticleEmitter::maxParticles)
        .field("sprite", &ParticleEmitter::sprite)
        .field("sortingLayer", &ParticleEmitter::sortingLayer)
        .field("sortingOrder", &ParticleEmitter::sortingOrder)
        .method("play", &ParticleEmitter::play)
        .method("stop", &ParticleEmitter::stop)
        .method("clear", &ParticleEmitter::clear)
        .method("emit", &ParticleEmitter::emit);
}
VORSILT_REGISTER(ParticleEmitter);

namespace {
constexpr int kParticleLimit = 100000;  // a typo in content must not reserve gigabytes

// Folds v into h. The shifts make the order of the arguments matter, and overflow is plain
// unsigned wraparound.
uint64_t mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}
}  // namespace

// Copies the settings and leaves out the running state: living particles, clock, emission debt,
// started and playing flags, generator. A copy therefore begins idle and empty and is seeded in
// its own onCreate. A new setting must be added here too, or copies made this way get its default.
ParticleEmitter::ParticleEmitter(const ParticleEmitter& o)
    : Component(o),
      rate(o.rate),
      burst(o.burst),
      lifetime(o.lifetime),
      startSpeed(o.startSpeed),
      spreadAngle(o.spreadAngle),
      radius(o.radius),
      startSize(o.startSize),
      endSize(o.endSize),
      startColor(o.startColor),
      endColor(o.endColor),
      gravity(o.gravity),
      playOnStart(o.playOnStart),
      loop(o.loop),
      duration(o.duration),
      worldSpace(o.worldSpace),
      maxParticles(o.maxParticles),
      sprite(o.sprite),
      sortingLayer(o.sortingLayer),
      sortingOrder(o.sortingOrder) {}

// Called before each emission as well as at creation, since maxParticles can be changed in
// between. Capacity only grows here; lowering the limit removes no living particles, it just
// blocks new ones until enough have died.
void ParticleEmitter::reserve() {
    maxParticles = std::clamp(maxParticles, 0, kParticleLimit);
    if (particles_.capacity() < static_cast<size_t>(maxParticles)) particles_.reserve(static_cast<size_t>(maxParticles));
}

void ParticleEmitter::onCreate() {
    // Its own generator, so effects never shift the game's random sequence; seeded from
    // the world's seed and the moment, so a replay sprays the same way.
    World& w = world();
    // The component count tells apart emitters created in the same frame, which would otherwise
    // share a seed and spray identically.
    uint64_t s = mix(mix(w.random().seed(), static_cast<uint64_t>(w.time().frameCount)),
                     static_cast<uint64_t>(w.componentCount()));
    random_.setSeed(s);
    reserve();
}

// Before the first onStart this does nothing and leaves the first play to onStart. A later
// re-enable drops the old particles and starts over.
void ParticleEmitter::onEnable() {
    if (!started_ || !playOnStart) return;
    clear();
    play();
}

void ParticleEmitter::onStart() {
    started_ = true;
    // An emitter that was already played by hand before its start is left alone; playing it again
    // would fire the burst twice.
    if (playOnStart && !playing_) play();
}

void ParticleEmitter::onFrame() { simulate(time().deltaTime); }

// Restarts the clock and fires the burst, but keeps the particles already alive. Calling it while
// playing therefore adds a second burst on top.
void ParticleEmitter::play() {
    playing_ = true;
    elapsed_ = 0;
    emitDebt_ = 0;
    emit(burst);
}

// Ends emission only. simulate still ages and moves the particles that are left until their life
// runs out.
void ParticleEmitter::stop() { playing_ = false; }

void ParticleEmitter::clear() { particles_.clear(); }

// Works whether or not the emitter is playing. Particles beyond maxParticles are dropped, not
// postponed: with a limit of 100 and 95 alive, emit(20) adds 5.
void ParticleEmitter::emit(int count) {
    if (count <= 0) return;
    reserve();
    Object& o = object();
    // World-space particles take the object's position now and stay behind when it moves. Local
    // ones start around zero and are carried along by transformPoint when drawn.
    Vec3 origin = worldSpace ? o.position() : Vec3{};
    // Angle zero points along +x, so 90 degrees makes an unturned emitter spray upwards.
    float upDeg = (worldSpace ? o.rotation().zDegrees() : 0.0f) + 90.0f;
    // The floor keeps life above zero, as age is later divided by it.
    float life = lifetime > 1e-4f ? lifetime : 1e-4f;
    float spread = std::clamp(spreadAngle, 0.0f, 360.0f);
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) {
        Particle p;
        // The spread is centred on the up direction: 60 degrees around 90 gives angles from 60 to
        // 120.
        float a = (upDeg + random_.range(-0.5f, 0.5f) * spread) * kDeg2Rad;
        Vec2 dir{std::cos(a), std::sin(a)};
        p.position = origin.xy();
        if (radius > 0) p.position += random_.insideUnitCircle() * radius;
        p.velocity = dir * startSpeed;
        p.life = life;
        // Back to degrees measured from up, so a particle flying straight up has angle 0 and is
        // drawn unturned.
        p.angle = a * kRad2Deg - 90.0f;
        particles_.push_back(p);
    }
}

void ParticleEmitter::simulate(float dt) {
    if (dt < 0) dt = 0;
    // Age and move the living, keeping their order (older ones draw first).
    size_t out = 0;
    // Survivors are moved down in place. out is never ahead of i, so no unread particle is
    // overwritten: if B of A, B, C has expired, C lands in slot 1 and the size becomes 2.
    for (size_t i = 0; i < particles_.size(); ++i) {
        Particle p = particles_[i];
        p.age += dt;
        if (p.age >= p.life) continue;
        // Velocity is updated before position, so gravity already acts on this step's movement.
        // Positive gravity pulls towards negative y.
        p.velocity.y -= gravity * dt;
        p.position += p.velocity * dt;
        particles_[out++] = p;
    }
    particles_.resize(out);
    if (!playing_) return;

    float step = dt;
    // A one-shot emitter emits only for the time it has left: at 0.9 of a duration of 1, a frame
    // of 0.25 counts as 0.1.
    if (!loop && elapsed_ + step > duration) step = std::max(0.0f, duration - elapsed_);
    elapsed_ += step;
    // Fractions of a particle are carried over between frames. At rate 10 and steps of 0.016 the
    // debt reaches 1.12 on the seventh frame, one particle is emitted and 0.12 remains. Without
    // this, low rates would emit nothing at high frame rates.
    emitDebt_ += std::max(rate, 0.0f) * step;
    int n = static_cast<int>(emitDebt_);
    emitDebt_ -= static_cast<float>(n);
    emit(n);
    // A loop keeps the overshoot, so 5.3 of a duration of 5 continues at 0.3, and fires one burst
    // even if the frame spanned several rounds. A looping emitter with duration 0 goes on at its
    // rate without repeating the burst.
    if (elapsed_ >= duration && duration > 0) {
        if (loop) {
            elapsed_ = std::fmod(elapsed_, duration);
            emit(burst);
        } else {
            playing_ = false;
        }
    }
}

// ---- the draw list --------------------------------------------------------------------------

namespace {

// Maps a unit square centred on the origin to the object's place in the world: the first two
// numbers are its x axis, the next two its y axis, the last two its centre.
Affine2 worldAffine(const Object& o, Vec2 size) {
    Vec3 p = o.position();
    Vec3 s = o.lossyScale();
    // The turned x axis gives cos and sin without trigonometry.
    Vec3 x = o.rotation() * Vec3{1, 0, 0};
    // The turned axis is flattened onto the screen plane and rescaled to length 1, so a tilt does
    // not shrink the item. If almost nothing of it is left in the plane, the item is drawn
    // unturned instead of dividing by about zero.
    float len = std::sqrt(x.x * x.x + x.y * x.y);
    float c = len > 1e-6f ? x.x / len : 1.0f, sn = len > 1e-6f ? x.y / len : 0.0f;
    float sx = s.x * size.x, sy = s.y * size.y;
    return {{c * sx, sn * sx, -sn * sy, c * sy, p.x, p.y}};
}

// The same layout for a screen rectangle, turned about its centre. An unturned rectangle at 10, 20
// of size 100 by 50 gets centre 60, 45.
Affine2 rectAffine(const Rect& r, float degrees) {
    float a = degrees * kDeg2Rad;
    float c = std::cos(a), sn = std::sin(a);
    return {{c * r.width, sn * r.width, -sn * r.height, c * r.height, r.x + r.width * 0.5f, r.y + r.height * 0.5f}};
}

Color withAlpha(Color c, float alpha) {
    c.a *= alpha;
    return c;
}

Color times(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Fills draw items for both passes. serial runs on through the whole build and follows the order
// of gathering, not the sorted order; order is the widget counter and restarts for each canvas.
struct Builder {
    DrawList& out;
    uint64_t serial = 0;
    int order = 0;

    std::vector<DrawItem>* target = &out.items;

    // The reference is valid until the next add, which may move the vector's storage, so callers
    // finish one item before starting another.
    DrawItem& add(DrawKind kind, const Component& src) {
        target->emplace_back();
        DrawItem& d = target->back();
        d.kind = kind;
        d.serial = serial++;
        d.source = &src;
        return d;
    }
    // The order parameter hides the counter of the same name: world items carry the sorting order
    // from content, widgets take the next number of the walk.
    DrawItem& addWorld(DrawKind kind, const Component& src, int layer, int order, const Affine2& transform) {
        DrawItem& d = add(kind, src);
        d.layer = layer;
        d.order = order;
        d.transform = transform;
        return d;
    }
    DrawItem& addWidget(DrawKind kind, const Component& src, int layer, const Rect& r, float degrees) {
        DrawItem& d = add(kind, src);
        d.screenSpace = true;
        d.layer = layer;
        d.order = order++;
        d.rect = r;
        d.size = {r.width, r.height};
        d.transform = rectAffine(r, degrees);
        return d;
    }

    void worldObject(const Object& o) {
        for (const auto& up : o.components()) {
            const Component& c = *up;
            if (!c.isActiveAndEnabled()) continue;
            // Compares exact types, which makes the casts below valid. A class derived from one of
            // these renderers is not drawn by this function.
            const TypeInfo* t = &c.type();
            if (t == &typeInfo<SpriteRenderer>()) {
                const auto& r = static_cast<const SpriteRenderer&>(c);
                if (r.sprite.empty()) continue;
                DrawItem& d = addWorld(DrawKind::Sprite, c, r.sortingLayer, r.sortingOrder, worldAffine(o, r.size));
                d.size = r.size;
                d.color = r.color;
                d.name = &r.sprite.name;
                d.material = r.material.empty() ? nullptr : &r.material;
                d.flipX = r.flipX;
                d.flipY = r.flipY;
            } else if (t == &typeInfo<MeshRenderer>()) {
                const auto& r = static_cast<const MeshRenderer&>(c);
                DrawItem& d = addWorld(DrawKind::Mesh, c, r.sortingLayer, r.sortingOrder, worldAffine(o, r.size));
                d.size = r.size;
                d.color = r.materialColor;
                d.name = &r.mesh;
            } else if (t == &typeInfo<Text>()) {
                const auto& r = static_cast<const Text&>(c);
                if (r.text.empty() || r.isScreenSpace()) continue;
                DrawItem& d = addWorld(DrawKind::Text, c, r.sortingLayer, r.sortingOrder, worldAffine(o, {1, 1}));
                d.color = r.color;
                d.text = &r.text;
                d.fontSize = r.fontSize * Text::kWorldUnitsPerPoint;
                d.outlineColor = r.outlineColor;
                d.outlineWidth = r.outlineWidth;
                d.alignment = r.alignment;
            } else if (t == &typeInfo<ParticleEmitter>()) {
                particles(o, static_cast<const ParticleEmitter&>(c));
            }
        }
    }

    void particles(const Object& o, const ParticleEmitter& e) {
        for (const auto& p : e.particles()) {
            // Runs from 0 at birth towards 1 at death and blends both size and colour.
            float t = p.life > 0 ? p.age / p.life : 1.0f;
            float size = lerpUnclamped(e.startSize, e.endSize, t);
            Vec2 pos = e.worldSpace ? p.position : o.transformPoint(p.position).xy();
            float a = p.angle * kDeg2Rad;
            float c = std::cos(a), s = std::sin(a);
            DrawItem& d = addWorld(DrawKind::Particle, e, e.sortingLayer, e.sortingOrder,
                                   {{c * size, s * size, -s * size, c * size, pos.x, pos.y}});
            d.size = {size, size};
            d.color = lerp(e.startColor, e.endColor, t);
            d.name = e.sprite.empty() ? nullptr : &e.sprite.name;
        }
    }

    // `clip`: the screen rectangle the scroll views above leave visible, when `clipped`.
    void widget(const Object& o, const RectSpace& parent, float factor, float alpha, int layer, bool clipped,
                Rect clip) {
        // The walk starts at an active canvas root and stops at an inactive object, so activeSelf
        // is enough and the whole branch below is skipped.
        if (!o.activeSelf() || o.isDestroyed()) return;
        RectSpace space = childSpace(parent, o);
        // Group alphas multiply down the tree: 0.5 inside 0.5 gives 0.25, or 0.5 if the inner
        // group ignores its parents.
        if (const CanvasGroup* g = exactComponent<CanvasGroup>(o); g && g->isActiveAndEnabled())
            alpha = (g->ignoreParentGroups ? 1.0f : alpha) * std::clamp(g->alpha, 0.0f, 1.0f);
        Rect cr = space.mapped();
        // From canvas units to screen pixels; with factor 2 a width of 100 becomes 200.
        Rect r{cr.x * factor, cr.y * factor, cr.width * factor, cr.height * factor};
        // Being outside drops only this object's own items. Its children are still visited, since
        // they may reach into the visible area.
        const bool outside = clipped && intersection(clip, r).width <= 0;
        if (alpha > 0 && !outside) {
            float degrees = o.localRotation().zDegrees();
            if (const Image* img = exactComponent<Image>(o); img && img->isActiveAndEnabled()) {
                DrawItem& d = addWidget(DrawKind::Image, *img, layer, r, degrees);
                d.color = withAlpha(times(img->color, img->tint), alpha);
                d.name = img->sprite.empty() ? nullptr : &img->sprite.name;
                d.fillAmount = std::clamp(img->fillAmount, 0.0f, 1.0f);
                d.fillMethod = static_cast<int>(img->fillMethod);
                // Zero stands for an image that is not sliced.
                d.sliceScale = img->sliced ? factor * space.scale.y : 0.0f;
                d.clipped = clipped;
                d.clip = clip;
            }
            if (const Text* t = exactComponent<Text>(o); t && t->isActiveAndEnabled() && !t->text.empty()) {
                DrawItem& d = addWidget(DrawKind::UIText, *t, layer, r, degrees);
                d.color = withAlpha(t->color, alpha);
                d.text = &t->text;
                d.fontSize = t->fontSize * factor * space.scale.y;
                d.outlineColor = withAlpha(t->outlineColor, alpha);
                d.outlineWidth = t->outlineWidth;
                d.alignment = t->alignment;
                d.clipped = clipped;
                d.clip = clip;
            }
        }
        // Set after the object's own items are added, so a scroll view's own image is not cut by
        // its viewport, only by views further up. Nested views narrow the area to the overlap.
        // Without a separate viewport object the view's own rectangle is used.
        if (const ScrollRect* view = exactComponent<ScrollRect>(o); view && view->isActiveAndEnabled()) {
            const RectTransform* port = view->viewport.get();
            const Rect own = port && &port->object() != &o ? port->screenRect() : r;
            clip = clipped ? intersection(clip, own) : own;
            clipped = true;
        }
        // Children are visited even under a transparent parent: a group may ignore its parents.
        for (const Object* c : o.children()) widget(*c, space, factor, alpha, layer, clipped, clip);
    }
};

// Progress that is not being kept is something the player must see, whatever the scene
// shows: a dark band across the top of the screen with the line on it, above every canvas.
void recordNotice(std::string_view line, DrawList& out) {
    if (line.empty()) return;
    // The text is copied into the list because the item below points at it; out.notice must not
    // change while the items are in use.
    if (out.notice != line) out.notice.assign(line);
    const float w = float(out.screenWidth), h = float(out.screenHeight);
    // 4 percent of the height but at least 24 pixels: 43.2 at a height of 1080, 24 at 600.
    const float band = std::max(24.0f, h * 0.04f);
    const Rect r{0, h - band, w, band};
    // The band comes first so that the line lies over it; both share the highest layer.
    for (DrawKind kind : {DrawKind::Image, DrawKind::UIText}) {
        DrawItem& d = out.items.emplace_back();
        d.kind = kind;
        d.screenSpace = true;
        d.layer = std::numeric_limits<int>::max();
        d.rect = r;
        d.size = {r.width, r.height};
        d.transform = rectAffine(r, 0);
        if (kind == DrawKind::Image) {
            d.color = {0.1f, 0.0f, 0.0f, 0.85f};
        } else {
            d.color = Color::white();
            d.text = &out.notice;
            d.fontSize = band * 0.55f;
        }
    }
}

}  // namespace

// Rebuilds the list from scratch but reuses its buffers from call to call. Without a main camera,
// the background, size and camera position keep their previous values.
void buildDrawList(World& world, DrawList& out) {
    out.items.clear();
    const Screen& screen = world.screen();
    out.screenWidth = screen.width;
    out.screenHeight = screen.height;
    if (Camera* cam = Camera::main(world)) {
        out.background = cam->backgroundColor;
        out.orthographicSize = cam->orthographicSize;
        out.cameraPosition = cam->object().position().xy();
    }

    // World items are gathered in creation order, then placed by small sort keys: moving
    // whole items around in the sort costs more than the rest of the build.
    Builder b{out};
    out.unsorted.clear();
    b.target = &out.unsorted;
    for (const auto& o : world.scene().objects())
        if (o->activeInHierarchy() && !o->isDestroyed()) b.worldObject(*o);
    out.keys.clear();
    for (std::size_t i = 0; i < out.unsorted.size(); ++i)
        out.keys.push_back({out.unsorted[i].layer, out.unsorted[i].order, static_cast<uint32_t>(i)});
    std::sort(out.keys.begin(), out.keys.end(), [](const DrawList::SortKey& x, const DrawList::SortKey& y) {
        if (x.layer != y.layer) return x.layer < y.layer;
        if (x.order != y.order) return x.order < y.order;
        // The index breaks ties, which std::sort alone would leave in unspecified order: equal
        // items stay in creation order and do not flicker between builds.
        return x.index < y.index;
    });
    for (const auto& k : out.keys) out.items.push_back(out.unsorted[k.index]);
    b.target = &out.items;

    // Canvases in (sorting order, creation order); their widgets in hierarchy order.
    auto& canvases = out.canvasScratch;
    canvases.clear();
    for (const auto& o : world.scene().objects()) {
        if (!o->activeInHierarchy() || o->isDestroyed()) continue;
        const Canvas* c = exactComponent<Canvas>(*o);
        // Nested canvases are left out because the walk of their root already visits them; listing
        // them would draw their widgets twice.
        if (c && c->isActiveAndEnabled() && c->isRootCanvas()) canvases.push_back({c, canvases.size()});
    }
    std::sort(canvases.begin(), canvases.end(), [](const auto& x, const auto& y) {
        auto* a = static_cast<const Canvas*>(x.first);
        auto* b = static_cast<const Canvas*>(y.first);
        return a->sortingOrder != b->sortingOrder ? a->sortingOrder < b->sortingOrder : x.second < y.second;
    });
    for (const auto& entry : canvases) {
        const auto* c = static_cast<const Canvas*>(entry.first);
        const Object& root = c->object();
        // Two canvases with equal sorting order produce the same layer and order numbers, so only
        // their place in the list separates them. Sorting the finished list by those numbers could
        // mix their widgets.
        b.order = 0;
        // Starts from the groups above the root; widget applies the root's own group itself, so
        // taking the root's state here would count it twice.
        float alpha = root.parent() ? groupStateOf(*root.parent()).alpha : 1.0f;
        b.widget(root, rootSpace(root), c->scaleFactor(), alpha, c->sortingOrder, false, Rect{});
    }
    recordNotice(world.store().playerNotice(), out);
}

}  // namespace engine
