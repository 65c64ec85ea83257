/*
 * Builds the renderer's single texture in steps that depend on one another. Sprites, mesh shapes
 * and glyph fields are gathered as entries, packed into shelves, turned into regions and drawn by
 * several threads. The entry list ties the steps together: packing answers in entry order, region
 * making notes its index in the entry, and drawing and name filing read it back. Glyph fields must
 * be drawn before they are let go, and the lookups by name work from the maps filled last.
 */
#include "platform/gles/atlas.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "platform/gles/font.h"

namespace engine::gles {

namespace {

constexpr int kGap = 2;       // transparent pixels between regions, so filtering never bleeds
constexpr int kSubsamples = 4;  // per axis, on edge pixels

// Comparing and averaging are done in this form, so a transparent sample adds no colour of its own
// to an edge.
struct Premul {
    float r = 0, g = 0, b = 0, a = 0;
};

// Alpha is clamped before it scales the colour, so no channel ends up above alpha.
Premul premul(Color c) {
    float a = std::clamp(c.a, 0.0f, 1.0f);
    return {std::clamp(c.r, 0.0f, 1.0f) * a, std::clamp(c.g, 0.0f, 1.0f) * a, std::clamp(c.b, 0.0f, 1.0f) * a, a};
}

float maxDiff(const Premul& x, const Premul& y) {
    return std::max({std::fabs(x.r - y.r), std::fabs(x.g - y.g), std::fabs(x.b - y.b), std::fabs(x.a - y.a)});
}

// Rounds to the nearest step instead of cutting off: 0.5 becomes 127.5 and is stored as 128.
uint8_t toByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// The rectangle reaches the whole -1..1 box and is one flat colour, so 8 pixels a side are enough;
// the circle and ring need 64 for their curves.
SpriteArt builtIn(const char* name, ShapeKind kind) {
    SpriteArt a;
    a.name = name;
    a.size = 64;
    ArtShape s;
    s.kind = kind;
    s.radius = 1.0f;
    s.thickness = 0.25f;
    s.softness = 0;
    if (kind == ShapeKind::Rect) {
        a.size = 8;
        s.halfSize = {1, 1};
    }
    a.shapes.push_back(s);
    return a;
}

// What goes into the atlas: a sprite (built-in or of the art) or a glyph's field.
struct Entry {
    // Borrowed from the shape list or the art library, so both must stay put while the entries are
    // in use.
    const SpriteArt* art = nullptr;  // or a glyph
    int glyph = -1;
    int width = 0, height = 0;
    int region = -1;
};

struct Place {
    int x = -1, y = -1;  // -1: left out
};

struct Packing {
    int width = 0, height = 0;
    std::vector<Place> places;
};

// The built-in shapes must come first: build() tells them from the art's sprites by index alone.
// Glyphs without a field, which have nothing to draw, get no entry.
std::vector<Entry> entriesOf(const std::vector<SpriteArt>& shapes, const ArtLibrary& art, const SdfFont* font) {
    std::vector<Entry> entries;
    for (const SpriteArt& s : shapes) entries.push_back({&s, -1, s.pixelWidth(), s.pixelHeight()});
    for (const auto& [name, a] : art.all()) entries.push_back({&a, -1, a.pixelWidth(), a.pixelHeight()});
    if (font)
        for (std::size_t g = 0; g < font->glyphs().size(); ++g) {
            const Glyph& gl = font->glyphs()[g];
            if (gl.fieldWidth > 0) entries.push_back({nullptr, static_cast<int>(g), gl.fieldWidth, gl.fieldHeight});
        }
    return entries;
}

// Shelf packing, tallest first, in the smallest power-of-two square (or 2:1) that holds
// all; past `maxSize`, what does not fit in the largest is left out.
Packing packShelves(const std::vector<Entry>& entries, int maxSize) {
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Stable, so entries of equal height keep their order and the same input gives the same
    // layout.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return entries[a].height > entries[b].height;
    });
    Packing out;
    out.places.resize(entries.size());
    auto pack = [&](int w, int h, bool final) {
        int x = kGap, y = kGap, shelf = 0;
        bool all = true;
        for (std::size_t i : order) {
            const Entry& e = entries[i];
            // Clears what an earlier, smaller attempt may have put here.
            out.places[i] = {};
            // An entry needs a gap on both sides: at a width of 256, one of 252 pixels fits and
            // one of 253 does not. Such an entry fails this size but does not end the pass, so in
            // the final pass the others still get their places.
            if (e.width + 2 * kGap > w || e.height + 2 * kGap > h) {
                all = false;
                continue;
            }
            // Starts a new shelf below the tallest entry of this one. With 64 x 64 sprites and a
            // width of 256, x runs 2, 68, 134; at 200 the sprite would need 266, so it moves to x
            // = 2, y = 68.
            if (x + e.width + kGap > w) {
                x = kGap;
                y += shelf + kGap;
                shelf = 0;
            }
            if (y + e.height + kGap > h) {
                all = false;
                // A trial size is given up at the first entry that does not fit. The final pass
                // goes on, because a shorter entry later in the order may still find room.
                if (!final) return false;
                continue;
            }
            out.places[i] = {x, y};
            x += e.width + kGap;
            shelf = std::max(shelf, e.height);
        }
        return all;
    };
    int w = 256, h = 256;
    // Grows the width first, then the height: 256 x 256, 512 x 256, 512 x 512, 1024 x 512 and so
    // on. When a square cannot be doubled within `maxSize`, the last pass uses `maxSize` itself
    // for both sides, whether or not it is a power of two.
    while (!pack(w, h, false)) {
        if (w == h && w * 2 <= maxSize) w *= 2;
        else if (h < w) h *= 2;
        else {
            w = h = maxSize;
            pack(w, h, true);
            break;
        }
    }
    out.width = w;
    out.height = h;
    return out;
}

// A region for every placed entry (noted in the entry); an error for each left out.
void makeRegions(std::vector<Entry>& entries, const Packing& packing, const SdfFont* font, int maxSize,
                 std::vector<AtlasRegion>& regions, std::vector<std::string>& errors) {
    const int w = packing.width, h = packing.height;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Entry& e = entries[i];
        const Place& place = packing.places[i];
        std::string name = e.art ? e.art->name : "glyph U+" + std::to_string(font->glyphs()[static_cast<std::size_t>(e.glyph)].codepoint);
        // The entry's region stays -1, which the later steps take as the sign to skip it.
        if (place.x < 0) {
            errors.push_back("atlas: '" + name + "' (" + std::to_string(e.width) + " x " + std::to_string(e.height) +
                             " pixels) does not fit in " + std::to_string(maxSize) + " x " + std::to_string(maxSize) +
                             "; it is left out");
            continue;
        }
        AtlasRegion r;
        r.name = name;
        r.x = place.x;
        r.y = place.y;
        r.width = e.width;
        r.height = e.height;
        // Texture coordinates are fractions of the packed size: a region at x = 68, 64 wide, in a
        // texture of 256 runs from 0.265625 to 0.515625.
        r.u0 = static_cast<float>(r.x) / static_cast<float>(w);
        r.v0 = static_cast<float>(r.y) / static_cast<float>(h);
        r.u1 = static_cast<float>(r.x + r.width) / static_cast<float>(w);
        r.v1 = static_cast<float>(r.y + r.height) / static_cast<float>(h);
        if (e.art) {
            r.pivot = e.art->pivot;
            r.slice = e.art->slice;
        }
        // Noted separately because entry and region indices drift apart once an entry has been
        // left out.
        e.region = static_cast<int>(regions.size());
        regions.push_back(std::move(r));
    }
}

// Rasterise in parallel: sprites are independent and start-up time is the player's.
void drawRegions(const std::vector<Entry>& entries, const std::vector<AtlasRegion>& regions, const SdfFont* font,
                 uint8_t* pixels, int w, int threads) {
    // Shared by the workers: each takes the next index nobody has had, so a slow sprite holds up
    // one thread and not a fixed share of the work. The pixels need no lock, since regions do not
    // overlap, and the entries and regions are only read here.
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < entries.size();) {
            const Entry& e = entries[i];
            if (e.region < 0) continue;
            const AtlasRegion& r = regions[static_cast<std::size_t>(e.region)];
            uint8_t* dst = pixels + (static_cast<std::size_t>(r.y) * static_cast<std::size_t>(w) +
                                     static_cast<std::size_t>(r.x)) * 4;
            if (e.art) {
                rasterizeSprite(*e.art, r.width, r.height, dst, w * 4);
                continue;
            }
            const Glyph& g = font->glyphs()[static_cast<std::size_t>(e.glyph)];
            for (int y = 0; y < g.fieldHeight; ++y)
                for (int x = 0; x < g.fieldWidth; ++x) {
                    // The field has one value a pixel; it is copied to all four channels to suit
                    // the RGBA texture.
                    uint8_t v = g.field[static_cast<std::size_t>(y * g.fieldWidth + x)];
                    uint8_t* p = dst + (static_cast<std::ptrdiff_t>(y) * w + x) * 4;
                    p[0] = p[1] = p[2] = p[3] = v;
                }
        }
    };
    // The machine may report 0 threads when it does not know, hence the lower bound of 1. The
    // calling thread counts as one of the `n`, so `n` - 1 are started.
    int n = threads > 0 ? threads : static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    std::vector<std::thread> pool;
    for (int t = 1; t < n; ++t) pool.emplace_back(work);
    work();
    // All must be finished before returning, as the workers hold references to this function's
    // locals.
    for (auto& t : pool) t.join();
}

}  // namespace

// `stride` is in bytes and may exceed the sprite's own row, which lets build() draw straight into
// the atlas.
void rasterizeSprite(const SpriteArt& art, int w, int h, uint8_t* out, int stride) {
    if (w <= 0 || h <= 0) return;
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    // Maps pixel positions to the sprite's -1..1 box and turns y over: row 0 is the top, at +1,
    // and row h the bottom, at -1.
    auto at = [&](float px, float py) { return premul(art.sample({-1.0f + 2.0f * px / fw, 1.0f - 2.0f * py / fh})); };
    // Corner samples are shared by neighbouring pixels: two rows of them at a time.
    std::vector<Premul> upper(static_cast<std::size_t>(w) + 1), lower(static_cast<std::size_t>(w) + 1);
    for (int i = 0; i <= w; ++i) upper[static_cast<std::size_t>(i)] = at(static_cast<float>(i), 0);
    // Half of one byte step: a smaller difference hardly shows in the stored pixel, so it is not
    // worth sixteen samples.
    const float threshold = 0.5f / 255.0f;
    for (int j = 0; j < h; ++j) {
        const float y = static_cast<float>(j);
        for (int i = 0; i <= w; ++i) lower[static_cast<std::size_t>(i)] = at(static_cast<float>(i), y + 1);
        uint8_t* row = out + static_cast<std::ptrdiff_t>(j) * stride;
        for (int i = 0; i < w; ++i) {
            const float x = static_cast<float>(i);
            const auto k = static_cast<std::size_t>(i);
            Premul c = at(x + 0.5f, y + 0.5f);
            float d = std::max({maxDiff(c, upper[k]), maxDiff(c, upper[k + 1]), maxDiff(c, lower[k]),
                                maxDiff(c, lower[k + 1])});
            if (d > threshold) {
                Premul sum;
                for (int sy = 0; sy < kSubsamples; ++sy)
                    for (int sx = 0; sx < kSubsamples; ++sx) {
                        // Samples sit at the middle of each cell of the 4 x 4 grid: 0.125, 0.375,
                        // 0.625 and 0.875 of the pixel. If 8 of the 16 hit opaque white and the
                        // rest nothing, every channel averages 0.5.
                        Premul s = at(x + (static_cast<float>(sx) + 0.5f) / kSubsamples,
                                      y + (static_cast<float>(sy) + 0.5f) / kSubsamples);
                        sum.r += s.r;
                        sum.g += s.g;
                        sum.b += s.b;
                        sum.a += s.a;
                    }
                const float n = 1.0f / (kSubsamples * kSubsamples);
                c = {sum.r * n, sum.g * n, sum.b * n, sum.a * n};
            }
            uint8_t* p = row + 4 * i;
            p[0] = toByte(c.r);
            p[1] = toByte(c.g);
            p[2] = toByte(c.b);
            p[3] = toByte(c.a);
        }
        // This row's lower corners are the next row's upper ones; the old upper row is overwritten
        // in the next turn.
        std::swap(upper, lower);
    }
}

bool Atlas::build(const ArtLibrary& art, SdfFont* font, int maxSize, std::vector<std::string>& errors, int threads) {
    // The caller's list may already hold messages; success is judged by whether this build added
    // to it.
    const std::size_t errorsBefore = errors.size();
    regions_.clear();
    byName_.clear();
    meshes_.clear();
    quad_ = circle_ = -1;

    // Must outlive `entries`, which points into it.
    const std::vector<SpriteArt> shapes = {builtIn(kQuad, ShapeKind::Rect), builtIn(kCircle, ShapeKind::Circle),
                                           builtIn(kRing, ShapeKind::Ring)};
    std::vector<Entry> entries = entriesOf(shapes, art, font);
    maxSize = std::max(maxSize, 64);
    const Packing packing = packShelves(entries, maxSize);
    const int w = packing.width, h = packing.height;
    width_ = w;
    height_ = h;
    // Zeroed, so the gaps between regions are transparent.
    pixels_.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
    makeRegions(entries, packing, font, maxSize, regions_, errors);
    drawRegions(entries, regions_, font, pixels_.data(), w, threads);

    // The names find() answers, and the glyphs pointed at their regions (their fields,
    // now drawn, are let go).
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        // A glyph left out keeps its field and its former region index.
        if (e.region < 0) continue;
        if (e.glyph >= 0) {
            Glyph& g = font->glyphs()[static_cast<std::size_t>(e.glyph)];
            g.region = e.region;
            g.field = {};
        } else if (i < shapes.size()) {
            meshes_[e.art->name] = e.region;
        } else {
            byName_[e.art->name] = e.region;
        }
    }
    quad_ = mesh(kQuad);
    circle_ = mesh(kCircle);
    if (quad_ >= 0) {
        // Sample the plain square's inside only, so its edges stay hard at any scale.
        AtlasRegion& q = regions_[static_cast<std::size_t>(quad_)];
        // For the 8-pixel square at x = 2 this samples from 3.5 to 8.5, which are centres of
        // pixels inside it.
        q.u0 = (static_cast<float>(q.x) + 1.5f) / static_cast<float>(w);
        q.v0 = (static_cast<float>(q.y) + 1.5f) / static_cast<float>(h);
        q.u1 = (static_cast<float>(q.x + q.width) - 1.5f) / static_cast<float>(w);
        q.v1 = (static_cast<float>(q.y + q.height) - 1.5f) / static_cast<float>(h);
    }
    return errors.size() == errorsBefore;
}

int Atlas::find(std::string_view name) const {
    auto it = byName_.find(name);
    return it != byName_.end() ? it->second : mesh(name);
}

int Atlas::mesh(std::string_view name) const {
    // Any sprite of the art also serves as a flat mesh (a diamond's gem).
    if (auto m = meshes_.find(name); m != meshes_.end()) return m->second;
    auto it = byName_.find(name);
    return it != byName_.end() ? it->second : -1;
}

// `region` must be a valid index. A position outside the region, or pixels already released, gives
// a clear colour.
Color Atlas::pixel(int region, int px, int py) const {
    const AtlasRegion& r = regions_[static_cast<std::size_t>(region)];
    if (pixels_.empty() || px < 0 || py < 0 || px >= r.width || py >= r.height) return Color::clear();
    const uint8_t* p = pixels_.data() + (static_cast<std::size_t>(r.y + py) * static_cast<std::size_t>(width_) +
                                         static_cast<std::size_t>(r.x + px)) * 4;
    float a = p[3] / 255.0f;
    // Leaves before the division by alpha that undoes the premultiplying.
    if (a <= 0) return Color::clear();
    return {p[0] / 255.0f / a, p[1] / 255.0f / a, p[2] / 255.0f / a, a};
}

}  // namespace engine::gles
