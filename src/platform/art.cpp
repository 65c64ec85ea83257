/*
 * Builds sprites from stacks of simple shapes: JSON text is read into named art, and the art can
 * give its colour at a point. loadText turns each entry under "sprites" into a SpriteArt and
 * passes it to add() only if it raised no error; find() then returns it by name. SpriteArt::sample
 * walks the shapes in list order, takes the alpha of each from coverage(), and blends it over, or
 * cuts it out of, what came before. Except for the glow, coverage() works from signed distances,
 * negative inside a shape.
 */
#include "platform/art.h"

#include <algorithm>
#include <cmath>

#include "platform/data_reader.h"

namespace engine {

namespace {

float sdCircle(Vec2 p, float r) { return p.length() - r; }

float sdRoundBox(Vec2 p, Vec2 half, float corner) {
    // A corner larger than the shorter half side is cut down to it: half sides 0.5 and 0.25 with
    // corner 0.4 give 0.25, a pill shape.
    corner = std::clamp(corner, 0.0f, std::min(half.x, half.y));
    Vec2 q{std::fabs(p.x) - half.x + corner, std::fabs(p.y) - half.y + corner};
    Vec2 outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
    // Distance to a box shrunk by the corner radius, then grown back by it, which rounds the
    // corners. The first term counts outside the shrunk box, the second inside it.
    return outside.length() + std::min(std::max(q.x, q.y), 0.0f) - corner;
}

// Signed distance to a simple polygon (negative inside), either winding.
float sdPolygon(Vec2 p, const std::vector<Vec2>& v) {
    // Too few points enclose nothing, so the huge distance makes the shape invisible.
    if (v.size() < 3) return 1e9f;
    float d = dot(p - v[0], p - v[0]);
    float s = 1.0f;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        Vec2 e = v[j] - v[i];
        Vec2 w = p - v[i];
        // Nearest point on the edge, clamped to its ends. The tiny floor avoids dividing by zero
        // when two neighbouring points coincide.
        float t = std::clamp(dot(w, e) / std::max(dot(e, e), 1e-12f), 0.0f, 1.0f);
        Vec2 b = w - e * t;
        d = std::min(d, dot(b, b));
        // Each edge crossed by a ray from p flips the sign, so an odd count means inside. The
        // half-open test on y counts a vertex shared by two edges once, and a horizontal edge
        // never flips.
        bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

std::vector<Vec2> regular(int sides, float r, float startDeg) {
    std::vector<Vec2> pts;
    for (int i = 0; i < sides; ++i) {
        float a = (startDeg + 360.0f * static_cast<float>(i) / static_cast<float>(sides)) * kDeg2Rad;
        pts.push_back({std::cos(a) * r, std::sin(a) * r});
    }
    return pts;
}

// Alpha of one shape at a box point.
float coverage(const ArtShape& s, Vec2 p) {
    Vec2 q = p - s.center;
    if (s.rotation != 0) {
        // Turns the point backwards instead of the shape forwards, so the distance functions can
        // assume an unrotated shape centred on the origin.
        float a = -s.rotation * kDeg2Rad, c = std::cos(a), sn = std::sin(a);
        q = {c * q.x - sn * q.y, sn * q.x + c * q.y};
    }
    // Fades with the square of the closeness to the centre: 1 in the middle, 0.25 at half the
    // radius, 0 at the rim. It returns early, so hollow and softness have no effect on a glow.
    if (s.kind == ShapeKind::Glow) {
        float t = 1.0f - q.length() / std::max(s.radius, 1e-6f);
        t = std::clamp(t, 0.0f, 1.0f);
        return t * t;
    }
    float d = 0;
    switch (s.kind) {
        case ShapeKind::Circle: d = sdCircle(q, s.radius); break;
        case ShapeKind::Ring: {
            // The radius is the outer edge: radius 0.5 and thickness 0.1 fill the band from 0.4 to
            // 0.5.
            float half = s.thickness * 0.5f;
            d = std::fabs(q.length() - (s.radius - half)) - half;
            break;
        }
        case ShapeKind::Rect: d = sdRoundBox(q, s.halfSize, s.cornerRadius); break;
        case ShapeKind::Triangle: d = sdPolygon(q, regular(3, s.radius, 90)); break;
        case ShapeKind::Diamond:
            // halfSize acts as a factor on the radius here, not as a length of its own: radius 0.5
            // with halfSize 1, 0.5 reaches 0.5 sideways and 0.25 up.
            d = sdPolygon(q, {{0, s.radius * s.halfSize.y}, {-s.radius * s.halfSize.x, 0},
                              {0, -s.radius * s.halfSize.y}, {s.radius * s.halfSize.x, 0}});
            break;
        case ShapeKind::Polygon: d = sdPolygon(q, s.points); break;
        case ShapeKind::Glow: break;
    }
    // Keeps a band of the given thickness just inside the outline. With thickness 0.1, d = -0.05
    // stays inside, while d = -0.2 becomes 0.1, outside. A ring is already such a band.
    if (s.hollow && s.kind != ShapeKind::Ring) d = std::fabs(d + s.thickness * 0.5f) - s.thickness * 0.5f;
    // A hard edge, which also keeps the division below away from zero.
    if (s.softness <= 0) return d <= 0 ? 1.0f : 0.0f;
    // The fade is centred on the outline: with softness 0.1, alpha is 1 at d = -0.05, 0.5 at d = 0
    // and 0 at d = 0.05.
    return std::clamp(0.5f - d / s.softness, 0.0f, 1.0f);
}

// Matches exactly, case included; k is left untouched when the name is unknown.
bool shapeKind(const std::string& n, ShapeKind& k) {
    static const std::pair<const char*, ShapeKind> names[] = {
        {"circle", ShapeKind::Circle},     {"ring", ShapeKind::Ring},       {"rect", ShapeKind::Rect},
        {"triangle", ShapeKind::Triangle}, {"diamond", ShapeKind::Diamond}, {"polygon", ShapeKind::Polygon},
        {"glow", ShapeKind::Glow}};
    for (const auto& [name, kind] : names)
        if (n == name) {
            k = kind;
            return true;
        }
    return false;
}

// "slice": [left, bottom, right, top] in atlas pixels; opposite insets must leave a middle.
void readSlice(DataReader& r, const json& j, const std::string& at, SpriteArt& art) {
    if (!j.contains("slice")) return;
    const json& v = j["slice"];
    const std::string sa = at + "/slice";
    if (!v.is_array() || v.size() != 4) {
        r.error(sa, "expected [left, bottom, right, top] in pixels, got " + v.dump());
        return;
    }
    float f[4];
    for (std::size_t i = 0; i < 4; ++i) {
        if (!isFloat(v[i]) || v[i].get<double>() < 0) {
            r.error(sa + "/" + std::to_string(i), "expected a number of pixels, 0 or more, got " + v[i].dump());
            return;
        }
        f[i] = v[i].get<float>();
    }
    art.slice = {f[0], f[1], f[2], f[3]};
    // Equality fails too: insets of 8 and 8 use up a sprite 16 pixels wide.
    if (f[0] + f[2] >= static_cast<float>(art.pixelWidth()) || f[1] + f[3] >= static_cast<float>(art.pixelHeight()))
        r.error(sa, "the insets leave no middle in a " + std::to_string(art.pixelWidth()) + " x " +
                        std::to_string(art.pixelHeight()) + " sprite");
}

}  // namespace

// size is the longer side: size 64 with aspect 2, 1 gives 64 x 32. The floor of 1 keeps a very
// thin sprite from rounding to nothing.
int SpriteArt::pixelWidth() const {
    float m = std::max(aspect.x, aspect.y);
    return std::max(1, static_cast<int>(std::lround(size * aspect.x / m)));
}

int SpriteArt::pixelHeight() const {
    float m = std::max(aspect.x, aspect.y);
    return std::max(1, static_cast<int>(std::lround(size * aspect.y / m)));
}

Color SpriteArt::sample(Vec2 p) const {
    Color out = Color::clear();
    for (const ArtShape& s : shapes) {
        float a = coverage(s, p) * s.color.a;
        if (a <= 0) continue;
        // Erases only what earlier shapes drew, so list order matters. The shape's own alpha sets
        // how much is removed; its red, green and blue are unused.
        if (s.subtract) {
            out.a *= 1.0f - a;
            continue;
        }
        float outA = a + out.a * (1.0f - a);
        if (outA <= 0) continue;
        // Colours are not premultiplied, so the weighted sum is divided by the new alpha.
        // Half-opaque blue over opaque red gives alpha 1 with red and blue at 0.5 each.
        auto blend = [&](float src, float dst) { return (src * a + dst * out.a * (1.0f - a)) / outA; };
        out = {blend(s.color.r, out.r), blend(s.color.g, out.g), blend(s.color.b, out.b), outA};
    }
    return out;
}

// ---- the library ----------------------------------------------------------------------------

ArtLibrary& ArtLibrary::shared() {
    static ArtLibrary lib;
    return lib;
}

// Null for an unknown name.
const SpriteArt* ArtLibrary::find(const std::string& name) const {
    auto it = sprites_.find(name);
    return it == sprites_.end() ? nullptr : &it->second;
}

// A sprite of the same name is overwritten in place, so the last one loaded wins.
void ArtLibrary::add(SpriteArt art) {
    std::string name = art.name;
    sprites_[name] = std::move(art);
}

std::vector<std::string> ArtLibrary::names() const { return keysOf(sprites_); }

bool ArtLibrary::loadDirectory(const std::string& dir, std::vector<std::string>& errors) {
    return loadJsonFolder(dir, errors, [&](const std::string& f, const std::string& t) { return loadText(f, t, errors); });
}

bool ArtLibrary::loadFile(const std::string& file, std::vector<std::string>& errors) {
    return loadJsonFile(file, errors, [&](const std::string& f, const std::string& t) { return loadText(f, t, errors); });
}

bool ArtLibrary::loadText(const std::string& fileName, const std::string& text, std::vector<std::string>& errors) {
    DataReader r(fileName, errors);
    // The result compares error counts, so it reports on this text alone; good sprites are added
    // even when it is false.
    std::size_t before = r.errorCount();
    json doc;
    if (!r.parse(text, "sprites", doc)) return false;
    r.onlyKeys(doc, "", {"sprites"}, "an art file");
    const json* list = r.section(doc, "sprites", "", true);
    if (!list) return false;
    for (auto it = list->begin(); it != list->end(); ++it) {
        const std::string at = "/sprites/" + DataReader::key(it.key());
        const json& j = it.value();
        // Errors past this mark belong to the current sprite and keep it out of the library.
        std::size_t mark = r.errorCount();
        if (!j.is_object()) {
            r.error(at, "expected a sprite object, got " + std::string(j.type_name()));
            continue;
        }
        r.onlyKeys(j, at, {"size", "aspect", "pivot", "shapes", "slice"}, "a sprite");
        SpriteArt art;
        art.name = it.key();
        r.integer(j, "size", at, art.size);
        if (art.size < 1 || art.size > 1024) r.error(at + "/size", "expected 1 to 1024 pixels, got " + std::to_string(art.size));
        r.vec2(j, "aspect", at, art.aspect);
        if (!(art.aspect.x > 0 && art.aspect.y > 0)) r.error(at + "/aspect", "both proportions must be above 0");
        r.vec2(j, "pivot", at, art.pivot);
        // Must follow size and aspect, since the inset check uses the pixel dimensions derived
        // from them.
        readSlice(r, j, at, art);
        if (!j.contains("shapes") || !j["shapes"].is_array() || j["shapes"].empty()) {
            r.error(at + "/shapes", "expected a list of at least one shape");
            continue;
        }
        const json& shapes = j["shapes"];
        for (size_t i = 0; i < shapes.size(); ++i) {
            const std::string sa = at + "/shapes/" + std::to_string(i);
            const json& sj = shapes[i];
            if (!sj.is_object()) {
                r.error(sa, "expected a shape object, got " + std::string(sj.type_name()));
                // Carries on with the next shape so that one load reports the problems of all of
                // them; the error already bars the sprite.
                continue;
            }
            r.onlyKeys(sj, sa,
                       {"shape", "center", "radius", "thickness", "halfSize", "cornerRadius", "rotation", "points",
                        "hollow", "softness", "color", "subtract"},
                       "a shape");
            ArtShape s;
            std::string kind;
            if (!sj.contains("shape")) r.error(sa, "a shape needs \"shape\"");
            else if (r.string(sj, "shape", sa, kind) && !shapeKind(kind, s.kind))
                r.error(sa + "/shape", "unknown shape '" + kind +
                                           "' (circle, ring, rect, triangle, diamond, polygon, glow)");
            r.vec2(sj, "center", sa, s.center);
            r.number(sj, "radius", sa, s.radius);
            r.number(sj, "thickness", sa, s.thickness);
            r.vec2(sj, "halfSize", sa, s.halfSize);
            r.number(sj, "cornerRadius", sa, s.cornerRadius);
            r.number(sj, "rotation", sa, s.rotation);
            r.boolean(sj, "hollow", sa, s.hollow);
            r.number(sj, "softness", sa, s.softness);
            r.color(sj, "color", sa, s.color);
            r.boolean(sj, "subtract", sa, s.subtract);
            // Applies to every kind, even rect and polygon, which don't use the radius.
            if (s.radius <= 0) r.error(sa + "/radius", "must be above 0");
            if (sj.contains("points")) {
                const json& pts = sj["points"];
                if (!pts.is_array()) r.error(sa + "/points", "expected a list of [x, y] points");
                else
                    for (size_t k = 0; k < pts.size(); ++k) {
                        const json& q = pts[k];
                        if (!q.is_array() || q.size() != 2 || !isFloat(q[0]) || !isFloat(q[1]))
                            r.error(sa + "/points/" + std::to_string(k), "expected [x, y], got " + q.dump());
                        else s.points.push_back({q[0].get<float>(), q[1].get<float>()});
                    }
            }
            // Malformed points were not stored, so a list of three with one bad entry is reported
            // here as well.
            if (s.kind == ShapeKind::Polygon && s.points.size() < 3)
                r.error(sa + "/points", "a polygon needs at least 3 points");
            art.shapes.push_back(std::move(s));
        }
        if (r.errorCount() == mark) add(std::move(art));
    }
    return r.errorCount() == before;
}

// Adds to the shared library without clearing it first.
bool loadArt(const std::string& dir, std::vector<std::string>& errors) {
    return ArtLibrary::shared().loadDirectory(dir, errors);
}

}  // namespace engine
