/*
 * Walks a draw list in order and appends quads to a frame's vertex streams, opening a new batch
 * when the shader or clip changes. `build` first derives the scales from world and pixels to clip
 * space, then sends each item down one path: find its atlas region, call `begin`, emit corners.
 * The two emitters add to the last batch, so `begin` has to run before them. View scales, current
 * clip, last lookup and last tint are members shared by these steps, which means one builder works
 * on one list at a time. Sprites and texts grow separate streams but share one batch list, which
 * keeps the draw order.
 */
#include "platform/gles/batch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/log.h"
#include "platform/widgets/image.h"

namespace engine::gles {

namespace {

// Rounding by adding a half: these run for every corner of every sprite.
uint16_t unorm16(float v) { return static_cast<uint16_t>(std::clamp(v, 0.0f, 1.0f) * 65535.0f + 0.5f); }
// Clamping comes first, so out-of-range input saturates instead of wrapping in the cast: 0.5 gives
// 128, and 1.7 gives 255.
uint8_t unorm8(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// A 2D affine map: p' = (a*x + c*y + e, b*x + d*y + f).
struct Map2 {
    // Here (a, b) is where the x axis goes, (c, d) where the y axis goes, and (e, f) the origin,
    // the same order as the six numbers of an item's transform.
    float a, b, c, d, e, f;
    Vec2 operator()(float x, float y) const { return {a * x + c * y + e, b * x + d * y + f}; }
};

bool isSilhouette(const std::string* material) {
    return material && (*material == "silhouette" || *material == "shadow");
}

}  // namespace

// Alpha is clamped before it multiplies the channels, and each product is clamped again. Red 1 at
// alpha 0.5 gives 128 with alpha 128, while red 2 gives 255 with alpha 128, so a channel may
// exceed its alpha.
void premultiplied(Color c, uint8_t (&out)[4]) {
    float a = std::clamp(c.a, 0.0f, 1.0f);
    out[0] = unorm8(c.r * a);
    out[1] = unorm8(c.g * a);
    out[2] = unorm8(c.b * a);
    out[3] = unorm8(a);
}

BatchBuilder::BatchBuilder(const Atlas& atlas, const SdfFont* font) : atlas_(atlas), font_(font) {}

void BatchBuilder::warnMissing(std::set<std::string, std::less<>>& seen, const std::string& name, const char* what,
                               const char* consequence) {
    // `seen` outlives the frame, so a name is logged once per builder. Each kind of name has its
    // own set, so a mesh and a sprite of the same name are reported separately.
    if (seen.find(name) != seen.end()) return;
    seen.insert(name);
    logLine(std::string("renderer: no ") + what + " '" + name + "'; " + consequence);
}

Vec2 BatchBuilder::toClip(Vec2 p, bool screen) const {
    // Pixel 0 lands on -1 and the full screen width on +1. World points are measured from the
    // camera instead, which sits at clip (0, 0).
    if (screen) return {p.x * pixelScaleX_ - 1.0f, p.y * pixelScaleY_ - 1.0f};
    return {(p.x - camera_.x) * worldScaleX_, (p.y - camera_.y) * worldScaleY_};
}

int BatchBuilder::regionOf(const std::string* name, int fallback, bool isMesh) {
    if (!name) return fallback;
    // The key includes `isMesh` because meshes and sprites are looked up separately and may share
    // a name. Failed lookups are remembered too, as -1; the fallback is applied on return, since
    // it differs between callers.
    if (!cacheValid_ || isMesh != lastIsMesh_ || *name != lastName_) {
        lastFound_ = isMesh ? atlas_.mesh(*name) : atlas_.find(*name);
        if (lastFound_ < 0) {
            if (isMesh) warnMissing(missingMeshes_, *name, "mesh", "drawn as a quad");
            else warnMissing(missingSprites_, *name, "sprite", "not drawn");
        }
        lastName_ = *name;
        lastIsMesh_ = isMesh;
        cacheValid_ = true;
    }
    return lastFound_ >= 0 ? lastFound_ : fallback;
}

void BatchBuilder::begin(Shader s, FrameGeometry& out) {
    if (!out.batches.empty()) {
        const Batch& last = out.batches.back();
        // The rectangle counts only while clipping is on, so leftover `clip_` values of unclipped
        // items don't split a run.
        const bool sameClip = last.clipped == clipped_ && (!clipped_ || last.clip == clip_);
        if (last.shader == s && sameClip) return;
    }
    // `firstQuad` indexes the stream this shader draws from, so a text run after 50 sprite quads
    // can still start at 0.
    uint32_t first = s == Shader::Text ? out.textQuads() : out.spriteQuads();
    const Batch run{s, first, 0, false, clipped_, clipped_ ? clip_ : Rect{}};
    // An item may open a run and then add nothing, for example when its tint is fully transparent.
    // Overwriting that run keeps empty batches out of the middle of the list.
    if (!out.batches.empty() && out.batches.back().quadCount == 0) {
        out.batches.back() = run;
        return;
    }
    out.batches.push_back(run);
}

void BatchBuilder::emit(const Corner (&c)[4], const uint8_t (&color)[4], FrameGeometry& out) {
    SpriteVertex v;
    std::memcpy(v.color, color, 4);
    for (const Corner& k : c) {
        v.x = k.x;
        v.y = k.y;
        v.u = k.u;
        v.v = k.v;
        out.sprites.push_back(v);
    }
    // `tinted` is only ever raised here: one quad that isn't opaque white marks the whole run.
    Batch& b = out.batches.back();
    ++b.quadCount;
    if (color[0] != 255 || color[1] != 255 || color[2] != 255 || color[3] != 255) b.tinted = true;
}

void BatchBuilder::emitText(const Corner (&c)[4], const Paint& p, FrameGeometry& out) {
    for (const Corner& k : c) {
        TextVertex v;
        v.x = k.x;
        v.y = k.y;
        v.u = unorm16(k.u);
        v.v = unorm16(k.v);
        std::memcpy(v.color, p.color, 4);
        std::memcpy(v.outline, p.outline, 4);
        std::memcpy(v.params, p.params, 4);
        out.texts.push_back(v);
    }
    ++out.batches.back().quadCount;
}

void BatchBuilder::build(const DrawList& list, FrameGeometry& out) {
    out.clear();
    // A screen size of zero or less becomes 1, and a tiny or negative orthographic size becomes
    // 1e-6, so the divisions below stay finite.
    const float w = static_cast<float>(std::max(list.screenWidth, 1));
    const float h = static_cast<float>(std::max(list.screenHeight, 1));
    const float ortho = list.orthographicSize > 1e-6f ? list.orthographicSize : 1e-6f;
    worldScaleY_ = 1.0f / ortho;
    // The orthographic size is half the view's height, and the width follows from the aspect. At
    // 1600 by 900 with size 5, y scales by 0.2 and x by 900 / (5 * 1600) = 0.1125, so about 8.9
    // units show on either side of the camera.
    worldScaleX_ = h / (ortho * w);
    camera_ = list.cameraPosition;
    pixelScaleX_ = 2.0f / w;
    pixelScaleY_ = 2.0f / h;
    cacheValid_ = false;  // the atlas may be new; look again
    out.sprites.reserve(list.items.size() * 4);  // most items are one quad

    clipped_ = false;
    for (const DrawItem& item : list.items) {
        clipped_ = item.clipped;
        clip_ = item.clip;
        switch (item.kind) {
            case DrawKind::Sprite: {
                // With -1 as the fallback, an unnamed or unknown sprite is skipped, whereas the
                // kinds below fall back to the atlas's plain quad.
                int r = regionOf(item.name, -1, false);
                if (r < 0) break;
                if (item.material && !isSilhouette(item.material))
                    warnMissing(unknownMaterials_, *item.material, "material", "drawn plain");
                begin(isSilhouette(item.material) ? Shader::Silhouette : Shader::Sprite, out);
                sprite(item, false, r, true, out);
                break;
            }
            case DrawKind::Particle: quadItem(item, atlas_.quad(), false, item.screenSpace, true, out); break;
            case DrawKind::Mesh: quadItem(item, atlas_.quad(), true, false, false, out); break;
            case DrawKind::Image: quadItem(item, atlas_.quad(), false, true, false, out); break;
            case DrawKind::Text:
            case DrawKind::UIText:
                text(item, out);
                break;
        }
    }
    // `begin` replaces an empty run only when another one follows, so one left by the last items
    // is dropped here.
    if (!out.batches.empty() && out.batches.back().quadCount == 0) out.batches.pop_back();
}

void BatchBuilder::quadItem(const DrawItem& item, int fallback, bool isMesh, bool screen, bool usePivot,
                            FrameGeometry& out) {
    int r = regionOf(item.name, fallback, isMesh);
    if (r < 0) return;
    begin(Shader::Sprite, out);
    sprite(item, screen, r, usePivot, out);
}

void BatchBuilder::sprite(const DrawItem& item, bool screen, int region, bool usePivot, FrameGeometry& out) {
    const AtlasRegion& r = atlas_.region(region);
    // Runs of items mostly share a tint too.
    if (!(item.color == lastColor_)) {
        lastColor_ = item.color;
        premultiplied(item.color, lastBytes_);
    }
    // This refers to the cached bytes, not a copy; nothing on the way to `emit` may change the
    // cached tint.
    const uint8_t(&p)[4] = lastBytes_;
    if (p[3] == 0) return;  // fully transparent: nothing to add to the frame
    // The order of these cases matters. A partly filled radial image goes first, and nine-slicing
    // needs a full image, so a partial horizontal or vertical fill of a sliced sprite is one
    // stretched quad.
    if (item.kind == DrawKind::Image && item.fillMethod == static_cast<int>(ImageFill::Radial360) && item.fillAmount < 1.0f) {
        radialFill(item, r, p, out);
        return;
    }
    if (item.kind == DrawKind::Image && item.sliceScale > 0 && r.slice.any() && item.fillAmount >= 1.0f) {
        nineSlice(item, r, p, out);
        return;
    }
    Vec2 pivot = usePivot ? r.pivot : Vec2{0.5f, 0.5f};
    float xl = -pivot.x, xr = 1.0f - pivot.x, yb = -pivot.y, yt = 1.0f - pivot.y;
    float u0 = r.u0, u1 = r.u1, vTop = r.v0, vBottom = r.v1;
    if (item.kind == DrawKind::Image && item.fillAmount < 1.0f) {
        // Position and atlas edge are cut by the same fraction, so the picture is uncovered rather
        // than squashed. With a centred pivot and f = 0.25, a vertical fill spans y from -0.5 to
        // -0.25.
        float f = std::max(item.fillAmount, 0.0f);
        if (f <= 0) return;
        if (item.fillMethod == static_cast<int>(ImageFill::Vertical)) {  // vertical, from the bottom
            yt = yb + (yt - yb) * f;
            vTop = vBottom + (vTop - vBottom) * f;
        } else {  // horizontal, from the left
            xr = xl + (xr - xl) * f;
            u1 = u0 + (u1 - u0) * f;
        }
    }
    // Flips mirror about the pivot, as the object's own axis.
    if (item.flipX) {
        // With the pivot at 0.25, the span -0.25..0.75 becomes -0.75..0.25. As this follows the
        // fill, a flipped horizontal fill grows from the right.
        float l = -xr, rr = -xl;
        xl = l;
        xr = rr;
        std::swap(u0, u1);
    }
    if (item.flipY) {
        float b = -yt, t = -yb;
        yb = b;
        yt = t;
        std::swap(vTop, vBottom);
    }
    const float* m = item.transform.m;
    // Only the origin goes through `toClip`; the axes are directions, so they take the scale
    // without the camera or screen offset.
    Vec2 o = toClip({m[4], m[5]}, screen);
    float sx = screen ? pixelScaleX_ : worldScaleX_, sy = screen ? pixelScaleY_ : worldScaleY_;
    Map2 map{m[0] * sx, m[1] * sy, m[2] * sx, m[3] * sy, o.x, o.y};
    Vec2 a = map(xl, yb), b = map(xr, yb), c = map(xr, yt), d = map(xl, yt);
    Corner k[4] = {{a.x, a.y, u0, vBottom}, {b.x, b.y, u1, vBottom}, {c.x, c.y, u1, vTop}, {d.x, d.y, u0, vTop}};
    emit(k, p, out);
}

void BatchBuilder::nineSlice(const DrawItem& item, const AtlasRegion& r, const uint8_t (&p)[4], FrameGeometry& out) {
    const float w = std::max(std::fabs(item.size.x), 1e-6f), h = std::max(std::fabs(item.size.y), 1e-6f);
    // The insets on screen; a rectangle too small for both keeps their proportions.
    float left = r.slice.left * item.sliceScale, right = r.slice.right * item.sliceScale;
    float bottom = r.slice.bottom * item.sliceScale, top = r.slice.top * item.sliceScale;
    // For a width of 100 with insets 60 and 90, k is 2/3 and they become 40 and 60, meeting
    // without overlap.
    if (left + right > w) {
        const float k = w / (left + right);
        left *= k;
        right *= k;
    }
    if (bottom + top > h) {
        const float k = h / (bottom + top);
        bottom *= k;
        top *= k;
    }
    // Unit-square positions of the cuts, and where they fall in the atlas.
    const float xs[4] = {-0.5f, -0.5f + left / w, 0.5f - right / w, 0.5f};
    const float ys[4] = {-0.5f, -0.5f + bottom / h, 0.5f - top / h, 0.5f};
    const float du = r.u1 - r.u0, dv = r.v0 - r.v1;  // v runs top-down in the atlas
    const float rw = static_cast<float>(std::max(r.width, 1)), rh = static_cast<float>(std::max(r.height, 1));
    // The atlas cuts use the unscaled insets over the region's own size, so a corner shows its
    // whole source area however small it is drawn.
    const float us[4] = {r.u0, r.u0 + du * r.slice.left / rw, r.u1 - du * r.slice.right / rw, r.u1};
    const float vs[4] = {r.v1, r.v1 + dv * r.slice.bottom / rh, r.v0 - dv * r.slice.top / rh, r.v0};
    const float* m = item.transform.m;
    Vec2 o = toClip({m[4], m[5]}, true);
    Map2 map{m[0] * pixelScaleX_, m[1] * pixelScaleY_, m[2] * pixelScaleX_, m[3] * pixelScaleY_, o.x, o.y};
    for (int j = 0; j < 3; ++j) {
        // A zero inset, or insets that use up the whole side, make two cuts coincide; that strip
        // has no area and is skipped.
        if (ys[j + 1] <= ys[j]) continue;
        for (int i = 0; i < 3; ++i) {
            if (xs[i + 1] <= xs[i]) continue;
            Vec2 a = map(xs[i], ys[j]), b = map(xs[i + 1], ys[j]), c = map(xs[i + 1], ys[j + 1]), d = map(xs[i], ys[j + 1]);
            Corner k[4] = {{a.x, a.y, us[i], vs[j]},
                           {b.x, b.y, us[i + 1], vs[j]},
                           {c.x, c.y, us[i + 1], vs[j + 1]},
                           {d.x, d.y, us[i], vs[j + 1]}};
            emit(k, p, out);
        }
    }
}

void BatchBuilder::radialFill(const DrawItem& item, const AtlasRegion& r, const uint8_t (&p)[4], FrameGeometry& out) {
    // Clockwise from the top, one quad (or triangle) a quarter turn.
    float total = std::clamp(item.fillAmount, 0.0f, 1.0f) * 360.0f;
    if (total <= 0) return;
    const float* m = item.transform.m;
    Vec2 o = toClip({m[4], m[5]}, true);
    Map2 map{m[0] * pixelScaleX_, m[1] * pixelScaleY_, m[2] * pixelScaleX_, m[3] * pixelScaleY_, o.x, o.y};
    // Finds where a ray at `deg`, clockwise from the top, meets the edge of the unit square, by
    // scaling the direction until its larger component is 0.5. 30 degrees gives about (0.289,
    // 0.5).
    auto border = [](float deg) {
        float a = deg * kDeg2Rad;
        Vec2 d{std::sin(a), std::cos(a)};
        float s = 0.5f / std::max(std::fabs(d.x), std::fabs(d.y));
        return d * s;
    };
    // Atlas coordinates come from the point's place in the square, so the picture stays still
    // while the wedge grows.
    auto corner = [&](Vec2 q) {
        Vec2 c = map(q.x, q.y);
        return Corner{c.x, c.y, r.u0 + (q.x + 0.5f) * (r.u1 - r.u0), r.v1 + (q.y + 0.5f) * (r.v0 - r.v1)};
    };
    for (int k = 0; k < 4; ++k) {
        float start = static_cast<float>(k) * 90.0f;
        if (total <= start) break;
        float end = std::min(total, start + 90.0f);
        Vec2 s = border(start), e = border(end);
        // Past 45 degrees the quad must go through the square's corner, or that corner would be
        // cut off; otherwise two points coincide and it is a triangle. A fill of 0.375 is 135
        // degrees: a full quarter through (0.5, 0.5), then a triangle ending at (0.5, -0.5).
        Vec2 mid = end - start > 45.0f ? border(start + 45.0f) : e;
        Corner q[4] = {corner({0, 0}), corner(s), corner(mid), corner(e)};
        emit(q, p, out);
    }
}

void BatchBuilder::text(const DrawItem& item, FrameGeometry& out) {
    if (!item.text || item.text->empty()) return;
    if (!font_ || !font_->loaded()) {
        if (!warnedFont_) logLine("renderer: no font loaded; texts are not drawn");
        warnedFont_ = true;
        return;
    }
    const bool ui = item.kind == DrawKind::UIText;
    layoutText(*font_, *item.text, item.fontSize, item.alignment, ui ? item.rect.width : 0.0f, glyphs_);
    if (glyphs_.empty()) return;

    // An outlined text is two passes: every glyph's outline (in the outline colour alone),
    // then every glyph's fill. One pass drew each glyph's outline over its neighbour's fill,
    // so the letters clipped each other.
    Paint fill{};
    premultiplied(item.color, fill.color);
    std::memcpy(fill.outline, fill.color, 4);
    Paint outlinePass{};
    bool outlined = false;
    float outline = std::clamp(item.outlineWidth, 0.0f, SdfFont::kMaxOutline);
    if (outline > 0 && item.outlineColor.a > 0) {
        premultiplied(item.outlineColor, outlinePass.color);
        std::memcpy(outlinePass.outline, outlinePass.color, 4);
        // Converts em to field units. The widest outline, 9/48 em, becomes 0.1875 * 48 * 16 = 144,
        // which fits the byte; one that rounds to 0 counts as no outline.
        outlinePass.params[0] = unorm8(outline * SdfFont::kPixelHeight * SdfFont::kPerPixel / 255.0f);
        outlined = outlinePass.params[0] > 0;
    }
    if (fill.color[3] == 0 && !outlined) return;

    const float* m = item.transform.m;
    Map2 map{};
    if (ui) {
        // Canvas texts: pixels about the rectangle's centre, turned with it.
        float len = std::sqrt(m[0] * m[0] + m[1] * m[1]);
        float c = len > 1e-6f ? m[0] / len : 1.0f, s = len > 1e-6f ? m[1] / len : 0.0f;
        // Layout aligns lines on x = 0, so the origin moves to the matching edge: left-aligned
        // text in a 200-pixel rectangle starts at -100, along the turned axis.
        float anchorX = item.alignment == TextAlign::Left    ? -item.rect.width * 0.5f
                        : item.alignment == TextAlign::Right ? item.rect.width * 0.5f
                                                             : 0.0f;
        Vec2 o = toClip({m[4] + c * anchorX, m[5] + s * anchorX}, true);
        map = {c * pixelScaleX_, s * pixelScaleY_, -s * pixelScaleX_, c * pixelScaleY_, o.x, o.y};
    } else {
        Vec2 o = toClip({m[4], m[5]}, false);
        map = {m[0] * worldScaleX_, m[1] * worldScaleY_, m[2] * worldScaleX_, m[3] * worldScaleY_, o.x, o.y};
    }
    begin(Shader::Text, out);
    auto pass = [&](const Paint& p) {
        for (const PlacedGlyph& g : glyphs_) {
            // Glyphs without a region, such as spaces, only take up room in the layout.
            if (g.glyph->region < 0) continue;
            const AtlasRegion& r = atlas_.region(g.glyph->region);
            Vec2 a = map(g.x0, g.y0), b = map(g.x1, g.y0), c = map(g.x1, g.y1), d = map(g.x0, g.y1);
            Corner k[4] = {{a.x, a.y, r.u0, r.v1}, {b.x, b.y, r.u1, r.v1}, {c.x, c.y, r.u1, r.v0}, {d.x, d.y, r.u0, r.v0}};
            emitText(k, p, out);
        }
    };
    // Both passes go into the same run, outlines first so that the fills are drawn over them. Ten
    // visible glyphs with outline and fill make 20 quads.
    if (outlined) pass(outlinePass);
    if (fill.color[3] != 0) pass(fill);
}

}  // namespace engine::gles
