/*
 * Stores a built atlas and its font as one run of bytes and restores them, so start-up can skip
 * the rasterising. write() and read() go through the same fields in the same order: header, font,
 * atlas tables, pixels. A key hashed from the art ties the bytes to the sprites they were drawn
 * from, and read() refuses any other. load() finds a file's bytes without judging them; read()
 * checks them and hands over its result only when everything holds.
 */
#include "platform/gles/baked_art.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <utility>

#include "platform/bits.h"
#include "platform/byte_io.h"
#include "platform/hash.h"

namespace engine::gles {

namespace {

// "VSBA", then the layout's version: a bake of another version is refused, not misread.
constexpr uint8_t kMagic[4] = {'V', 'S', 'B', 'A'};
// Raise this when a field is added, dropped, moved or resized in write() and read(). It also goes
// into artKey(), so the keys change with it.
constexpr uint32_t kVersion = 1;
// Bounds what read() accepts, and with it the pixel size: 16384 x 16384 x 4 is 2^30, which still
// fits the 32-bit count.
constexpr int kMaxSide = 16384;
constexpr std::size_t kKernTable = 95 * 95;  // the font's kerning: pairs of printable ASCII

// Fixed-width fields only: a bake is read once and its pixels make up nearly all of it.
class Writer : public ByteWriter<std::vector<uint8_t>> {
public:
    // The bits are kept as they are, so -1 (no region, no glyph) survives the trip through an
    // unsigned value.
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    // Stored as a bit pattern, so the value comes back exactly.
    void f32(float v) { u32(floatBits(v)); }
    void str(const std::string& s) {
        u32(static_cast<uint32_t>(s.size()));
        bytes(s.data(), s.size());
    }
};

// Any shortfall fails the whole read: the caller checks once at the end.
class Reader : public ByteReader {
public:
    using ByteReader::ByteReader;

    int32_t i32() { return static_cast<int32_t>(u32()); }
    float f32() { return bitsFloat(u32()); }
    // A count of items at least `itemBytes` each: never more than the bytes left can hold.
    std::size_t count(std::size_t itemBytes) {
        // Checked before anything is resized, so a damaged count cannot ask for a huge allocation.
        // With 100 bytes left and 36 an item, at most 2 are accepted. Dividing the bytes left
        // avoids the overflow that multiplying the count could bring.
        const uint32_t n = u32();
        if (itemBytes > 0 && n > left() / itemBytes) {
            fail("a count past the end");
            return 0;
        }
        return ok() ? n : 0;
    }
    std::string str() {
        const std::size_t n = count(1);
        const uint8_t* p = take(n);
        return p ? std::string(reinterpret_cast<const char*>(p), n) : std::string();
    }
};

// FNV-1a over the fields' bytes.
class Hash {
public:
    void bytes(const void* p, std::size_t n) { h_ = fnv1a(p, n, h_); }
    void u32(uint32_t v) { bytes(&v, sizeof v); }
    void f32(float v) { u32(floatBits(v)); }
    void vec(Vec2 v) { f32(v.x); f32(v.y); }
    // The length goes in first, so "ab" then "c" does not hash like "a" then "bc".
    void str(const std::string& s) {
        u32(static_cast<uint32_t>(s.size()));
        bytes(s.data(), s.size());
    }
    uint64_t value() const { return h_; }

private:
    uint64_t h_ = kFnvOffset;
};

bool inRange(int32_t i, std::size_t n) { return i >= 0 && static_cast<std::size_t>(i) < n; }
bool inRangeOrNone(int32_t i, std::size_t n) { return i == -1 || inRange(i, n); }

}  // namespace

// Any field that changes how a sprite is drawn or placed belongs in here; without it, a bake made
// before the change would still be taken as current. The font is not part of the key.
uint64_t BakedArt::artKey(const ArtLibrary& art) {
    Hash h;
    h.u32(kVersion);
    h.u32(static_cast<uint32_t>(art.size()));
    for (const auto& [name, a] : art.all()) {
        h.str(name);
        h.u32(static_cast<uint32_t>(a.size));
        h.vec(a.aspect);
        h.vec(a.pivot);
        h.f32(a.slice.left);
        h.f32(a.slice.bottom);
        h.f32(a.slice.right);
        h.f32(a.slice.top);
        // Counts are hashed ahead of the lists they describe, so items cannot pass from one list
        // to the next without changing the key.
        h.u32(static_cast<uint32_t>(a.shapes.size()));
        for (const ArtShape& s : a.shapes) {
            h.u32(static_cast<uint32_t>(s.kind));
            h.vec(s.center);
            h.f32(s.radius);
            h.f32(s.thickness);
            h.vec(s.halfSize);
            h.f32(s.cornerRadius);
            h.f32(s.rotation);
            h.u32(static_cast<uint32_t>(s.points.size()));
            for (Vec2 p : s.points) h.vec(p);
            h.u32(s.hollow ? 1 : 0);
            h.f32(s.softness);
            h.f32(s.color.r);
            h.f32(s.color.g);
            h.f32(s.color.b);
            h.f32(s.color.a);
            h.u32(s.subtract ? 1 : 0);
        }
    }
    return h.value();
}

// Call it after Atlas::build() and before releasePixels(): the glyphs' fields are not written
// themselves, as the atlas pixels already hold them.
std::vector<uint8_t> BakedArt::write(const Atlas& atlas, const SdfFont& font, uint64_t key) {
    Writer w;
    w.bytes(kMagic, sizeof kMagic);
    w.u32(kVersion);
    w.u64(key);

    w.f32(font.ascent_);
    w.f32(font.lineAdvance_);
    w.i32(font.replacement_);
    w.u32(static_cast<uint32_t>(font.glyphs_.size()));
    // Nine fields of 4 bytes a glyph; read() relies on these 36 bytes to bound its count.
    for (const Glyph& g : font.glyphs_) {
        w.u32(g.codepoint);
        w.f32(g.advance);
        w.f32(g.x0);
        w.f32(g.y0);
        w.f32(g.x1);
        w.f32(g.y1);
        w.i32(g.fieldWidth);
        w.i32(g.fieldHeight);
        w.i32(g.region);
    }
    w.u32(static_cast<uint32_t>(font.direct_.size()));
    for (int32_t i : font.direct_) w.i32(i);
    w.u32(static_cast<uint32_t>(font.extraCodes_.size()));
    // The two lists run in parallel and are stored as pairs, so a single count serves both.
    for (std::size_t i = 0; i < font.extraCodes_.size(); ++i) {
        w.u32(font.extraCodes_[i]);
        w.i32(font.extraIndex_[i]);
    }
    w.u32(static_cast<uint32_t>(font.kern_.size()));
    w.bytes(font.kern_.data(), font.kern_.size());

    w.i32(atlas.width_);
    w.i32(atlas.height_);
    w.i32(atlas.quad_);
    w.i32(atlas.circle_);
    w.u32(static_cast<uint32_t>(atlas.regions_.size()));
    for (const AtlasRegion& r : atlas.regions_) {
        w.str(r.name);
        w.i32(r.x);
        w.i32(r.y);
        w.i32(r.width);
        w.i32(r.height);
        for (float f : {r.u0, r.v0, r.u1, r.v1, r.pivot.x, r.pivot.y, r.slice.left, r.slice.bottom, r.slice.right,
                        r.slice.top})
            w.f32(f);
    }
    // Sprites first, then mesh shapes; nothing in the bytes marks which is which, so read() must
    // keep this order.
    for (const auto* names : {&atlas.byName_, &atlas.meshes_}) {
        w.u32(static_cast<uint32_t>(names->size()));
        for (const auto& [name, index] : *names) {
            w.str(name);
            w.i32(index);
        }
    }
    w.u32(static_cast<uint32_t>(atlas.pixels_.size()));
    w.bytes(atlas.pixels_.data(), atlas.pixels_.size());
    // A member is not moved out on return by itself; without the move the whole pixel buffer would
    // be copied.
    return std::move(w.out);
}

// Fills local objects and moves them out at the very end, so on failure `atlasOut` and `fontOut`
// are as they were.
bool BakedArt::read(const std::vector<uint8_t>& bytes, uint64_t key, Atlas& atlasOut, SdfFont& fontOut,
                    std::string* error) {
    auto bad = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    Reader in(bytes);
    const uint8_t* magic = in.take(sizeof kMagic);
    if (!magic || std::memcmp(magic, kMagic, sizeof kMagic) != 0) return bad("not a baked atlas");
    // The version is settled before anything whose layout could depend on it.
    if (const uint32_t v = in.u32(); v != kVersion)
        return bad("a baked atlas of version " + std::to_string(v) + ", not " + std::to_string(kVersion));
    if (in.u64() != key) return bad("the baked atlas was made from other art");
    const std::string damaged = "the baked atlas is damaged";

    SdfFont font;
    font.ascent_ = in.f32();
    font.lineAdvance_ = in.f32();
    font.replacement_ = in.i32();
    font.glyphs_.resize(in.count(9 * 4));
    for (Glyph& g : font.glyphs_) {
        g.codepoint = in.u32();
        g.advance = in.f32();
        g.x0 = in.f32();
        g.y0 = in.f32();
        g.x1 = in.f32();
        g.y1 = in.f32();
        g.fieldWidth = in.i32();
        g.fieldHeight = in.i32();
        g.region = in.i32();
    }
    font.direct_.resize(in.count(4));
    for (int32_t& i : font.direct_) i = in.i32();
    const std::size_t extras = in.count(8);
    for (std::size_t i = 0; i < extras; ++i) {
        font.extraCodes_.push_back(in.u32());
        font.extraIndex_.push_back(in.i32());
    }
    const std::size_t kerns = in.count(1);
    if (const uint8_t* k = in.take(kerns)) font.kern_.assign(k, k + kerns);

    Atlas atlas;
    atlas.width_ = in.i32();
    atlas.height_ = in.i32();
    atlas.quad_ = in.i32();
    atlas.circle_ = in.i32();
    // The smallest region takes 60 bytes: the length of an empty name, four integers and ten
    // floats.
    atlas.regions_.resize(in.count(4 + 14 * 4));
    for (AtlasRegion& r : atlas.regions_) {
        r.name = in.str();
        r.x = in.i32();
        r.y = in.i32();
        r.width = in.i32();
        r.height = in.i32();
        for (float* f : {&r.u0, &r.v0, &r.u1, &r.v1, &r.pivot.x, &r.pivot.y, &r.slice.left, &r.slice.bottom,
                         &r.slice.right, &r.slice.top})
            *f = in.f32();
    }
    for (auto* names : {&atlas.byName_, &atlas.meshes_}) {
        // At least 8 bytes a name: its length and its index.
        const std::size_t n = in.count(8);
        for (std::size_t i = 0; i < n && in.ok(); ++i) {
            std::string name = in.str();
            const int32_t index = in.i32();
            // The index is tested first, so the name is moved into the map only when it is in
            // range; emplace() then reports a name already there.
            if (!inRange(index, atlas.regions_.size()) || !names->emplace(std::move(name), index).second)
                in.fail("a name twice or out of range");
        }
    }
    const std::size_t pixelBytes = in.count(1);
    if (const uint8_t* p = in.take(pixelBytes)) atlas.pixels_.assign(p, p + pixelBytes);
    // The one check for all the reads above. Bytes left over count as damage too, since write()
    // ends with the pixels.
    if (!in.ok() || in.left() != 0) return bad(damaged);

    // Everything the renderer will index with must point inside what was read.
    const std::size_t glyphCount = font.glyphs_.size();
    // The sides are bounded before they are multiplied, so the product cannot overflow. A 1024 x
    // 512 atlas must bring exactly 2,097,152 bytes.
    bool sound = atlas.width_ > 0 && atlas.height_ > 0 && atlas.width_ <= kMaxSide && atlas.height_ <= kMaxSide &&
                 pixelBytes == static_cast<std::size_t>(atlas.width_) * static_cast<std::size_t>(atlas.height_) * 4 &&
                 inRange(atlas.quad_, atlas.regions_.size()) && inRange(atlas.circle_, atlas.regions_.size()) &&
                 inRange(font.replacement_, glyphCount) && font.direct_.size() == 256 &&
                 (font.kern_.empty() || font.kern_.size() == kKernTable);
    // Compares x with the room left over, since x + width could overflow on damaged numbers. Both
    // widths are known to be positive by then, because a failed test stops the chain.
    for (const AtlasRegion& r : atlas.regions_)
        sound = sound && r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 && r.x <= atlas.width_ - r.width &&
                r.y <= atlas.height_ - r.height;
    for (const Glyph& g : font.glyphs_)
        // (-1: a glyph a full atlas left out; the batches skip it.)
        sound = sound && g.fieldWidth >= 0 && g.fieldHeight >= 0 && inRangeOrNone(g.region, atlas.regions_.size());
    // One slot for each code below 256; -1 marks a code without a glyph.
    for (int32_t i : font.direct_) sound = sound && inRangeOrNone(i, glyphCount);
    // Codes below 256 belong to the direct table. The rest must rise strictly, which also rules
    // out a code listed twice.
    for (std::size_t i = 0; i < font.extraCodes_.size(); ++i)
        sound = sound && inRange(font.extraIndex_[i], glyphCount) && font.extraCodes_[i] >= 256 &&
                (i == 0 || font.extraCodes_[i - 1] < font.extraCodes_[i]);
    if (!sound) return bad(damaged);

    atlasOut = std::move(atlas);
    fontOut = std::move(font);
    return true;
}

// For a program at /opt/game/bin/play these are /opt/game/bin/baked, /opt/game/baked and
// /opt/game/share/vorsilt/baked, each with art.bin. Whether the files exist is left to load().
std::vector<std::string> BakedArt::searchPaths() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Without /proc there is no telling where the program is, so there is nowhere to look.
    if (ec) return {};
    const fs::path bin = exe.parent_path();
    return {(bin / "baked" / "art.bin").string(), (bin.parent_path() / "baked" / "art.bin").string(),
            (bin.parent_path() / "share" / "vorsilt" / "baked" / "art.bin").string()};
}

// The first file that can be read whole wins, even if read() later refuses its contents. An empty
// result means none was found, with one message naming all the places tried.
std::vector<uint8_t> BakedArt::load(const std::vector<std::string>& paths, std::vector<std::string>& errors) {
    std::vector<uint8_t> bytes;
    for (const std::string& path : paths) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) continue;
        bool ok = std::fseek(f, 0, SEEK_END) == 0;
        // An empty file, like a failed seek or size query, is passed over.
        const long size = ok ? std::ftell(f) : -1;
        ok = size > 0 && std::fseek(f, 0, SEEK_SET) == 0;
        if (ok) {
            bytes.resize(static_cast<std::size_t>(size));
            ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
        }
        std::fclose(f);
        if (ok) return bytes;
        // (A bake that cannot be read whole is as good as none: the next place may have one.)
        bytes.clear();
    }
    std::string where;
    // Joins the paths as "a, b or c": no separator before the first, " or " before the last, a
    // comma before the others.
    for (std::size_t i = 0; i < paths.size(); ++i) where += (i == 0 ? "" : i + 1 == paths.size() ? " or " : ", ") + paths[i];
    errors.push_back("renderer: no baked atlas" + (where.empty() ? std::string() : " at " + where) +
                     "; the atlas is built now");
    return bytes;
}

}  // namespace engine::gles
