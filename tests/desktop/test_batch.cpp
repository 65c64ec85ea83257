// The renderer's CPU half: draw items become clip-space quads with the right corners,
// atlas coordinates and tints, in as few runs as the shaders allow.
#ifdef VORSILT_HAVE_DESKTOP

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/gles/batch.h"
#include "platform/gles/font.h"
#include "platform/log.h"
#include "platform/widgets/image.h"

using namespace engine;
using namespace engine::gles;

namespace {

// Checks the geometry builder without a GPU: each test fills a draw list by hand, has BatchBuilder
// turn it into vertices and runs, and reads those back. The fixture holds one atlas of three
// sprites, the list and the output geometry. A test calls add(), adjusts the item it returns,
// calls build(), then looks at quads through box() or at the vertices directly. Both list and
// geometry outlive a build, so a table of cases has to clear the items before each case, and the
// expected counts hold only if a build replaces the previous output. The text test at the end
// stands outside the fixture because it needs a font.
class BatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        SpriteArt ship;
        ship.name = "ship";
        ship.size = 32;
        ship.shapes.push_back(ArtShape{});
        art.add(ship);
        // Copied from ship, so it differs only in what is set below. The framed sprite is copied
        // from ship too and so does not pick up this pivot.
        SpriteArt flag = ship;
        flag.name = "flag";
        flag.pivot = {0.5f, 0.0f};  // stands on its object
        art.add(flag);
        SpriteArt framed = ship;
        framed.name = "framed";
        // The order is left, bottom, right, top. That leaves a 16 x 16 middle: 32 - 8 - 8 across
        // and 32 - 4 - 12 down.
        framed.slice = {8, 4, 8, 12};  // pixels of its 32 x 32
        art.add(framed);
        std::vector<std::string> errors;
        // The null font leaves the atlas with sprites only, which suits the null font that build()
        // gives the builder.
        ASSERT_TRUE(atlas.build(art, nullptr, 512, errors, 1));
        list.screenWidth = 540;
        list.screenHeight = 960;
        list.orthographicSize = 8;
    }

    // The item keeps pointers to its strings, not copies, so a name, text or material must outlive
    // the build. Finish with the returned reference before the next add, since growing the list
    // may move its items.
    DrawItem& add(DrawKind kind, const std::string* name, Vec2 at, Vec2 size) {
        list.items.emplace_back();
        DrawItem& d = list.items.back();
        d.kind = kind;
        d.name = name;
        d.size = size;
        // The first pair is where the x axis goes, the second where the y axis goes, the last the
        // position. Applied to a square of -0.5..0.5, size 2 at the origin gives corners at -1 and
        // 1.
        d.transform = {{size.x, 0, 0, size.y, at.x, at.y}};
        return d;
    }
    // Makes a new builder each time, so only geo carries over from one build to the next. Tests of
    // what a builder keeps between frames need their own.
    void build() {
        BatchBuilder b(atlas, nullptr);
        b.build(list, geo);
    }
    // Clip-space bounds of quad `q`.
    struct Box {
        float x0, y0, x1, y1;
    };
    // Takes the smallest and largest of the quad's four vertices, so the result does not depend on
    // corner order, flips or rotation. The index must be below spriteQuads(), as nothing here
    // checks it.
    Box box(std::size_t q) const {
        // Starts inside out, so the first vertex replaces all four bounds.
        Box b{1e9f, 1e9f, -1e9f, -1e9f};
        for (std::size_t i = q * 4; i < q * 4 + 4; ++i) {
            b.x0 = std::min(b.x0, geo.sprites[i].x);
            b.x1 = std::max(b.x1, geo.sprites[i].x);
            b.y0 = std::min(b.y0, geo.sprites[i].y);
            b.y1 = std::max(b.y1, geo.sprites[i].y);
        }
        return b;
    }

    ArtLibrary art;
    Atlas atlas;
    DrawList list;
    FrameGeometry geo;
    // Members rather than temporaries because the draw items point at them. Neither missing nor
    // ring is added to the art in SetUp.
    const std::string ship = "ship", flag = "flag", missing = "no_such_sprite", ring = "ring", framed = "framed";
};

}  // namespace

TEST_F(BatchTest, WorldSpritesLandWhereTheCameraShowsThem) {
    // 540 x 960 at size 8: 60 pixels a unit, so clip x = world x * 60 / 270, y = world y / 8.
    const float sx = 60.0f / 270.0f, sy = 1.0f / 8.0f;
    struct Case {
        Vec2 camera, at, size;
        const std::string* sprite;
        Box expected;
    };
    // The second case spans world x 4 to 5, which is clip 0.89 to 1.11: a quad crossing the
    // screen's edge keeps its full size and is not trimmed here. In the last case the pivot at the
    // bottom puts the quad's lower edge, not its middle, on the item's position, so y runs from 0
    // to 2.
    const Case cases[] = {
        {{0, 0}, {0, 0}, {2, 2}, &ship, {-sx, -sy, sx, sy}},
        {{0, 0}, {4.5f, 8}, {1, 1}, &ship, {4 * sx, 7.5f * sy, 5 * sx, 8.5f * sy}},
        {{1, -2}, {1, -2}, {2, 4}, &ship, {-sx, -2 * sy, sx, 2 * sy}},  // follows the camera
        {{0, 0}, {0, 0}, {2, 2}, &flag, {-sx, 0, sx, 2 * sy}},            // the art's pivot
    };
    for (const Case& c : cases) {
        list.items.clear();
        list.cameraPosition = c.camera;
        add(DrawKind::Sprite, c.sprite, c.at, c.size);
        build();
        ASSERT_EQ(geo.spriteQuads(), 1u);
        Box b = box(0);
        EXPECT_NEAR(b.x0, c.expected.x0, 1e-5f);
        EXPECT_NEAR(b.y0, c.expected.y0, 1e-5f);
        EXPECT_NEAR(b.x1, c.expected.x1, 1e-5f);
        EXPECT_NEAR(b.y1, c.expected.y1, 1e-5f);
    }
}

TEST_F(BatchTest, FlipsMirrorTheAtlasCoordinatesAndRotationTurnsTheQuad) {
    const AtlasRegion& r = atlas.region(atlas.find("ship"));
    struct Case {
        bool flipX, flipY;
        float leftU, bottomV;  // of the corner at the quad's lower left
    };
    // v grows downward in the atlas, so an unflipped lower-left corner has v1. Each flip swaps one
    // coordinate and leaves the other alone.
    const Case cases[] = {{false, false, r.u0, r.v1}, {true, false, r.u1, r.v1}, {false, true, r.u0, r.v0},
                          {true, true, r.u1, r.v0}};
    for (const Case& c : cases) {
        list.items.clear();
        DrawItem& d = add(DrawKind::Sprite, &ship, {0, 0}, {2, 2});
        d.flipX = c.flipX;
        d.flipY = c.flipY;
        build();
        Box b = box(0);
        const SpriteVertex* lowerLeft = nullptr;
        // Exact comparison is sound here, because box() copied its bounds from these very
        // vertices.
        for (int i = 0; i < 4; ++i)
            if (geo.sprites[i].x == b.x0 && geo.sprites[i].y == b.y0) lowerLeft = &geo.sprites[i];
        ASSERT_NE(lowerLeft, nullptr);
        EXPECT_FLOAT_EQ(lowerLeft->u, c.leftU) << c.flipX << c.flipY;
        EXPECT_FLOAT_EQ(lowerLeft->v, c.bottomV) << c.flipX << c.flipY;
    }

    // A quarter turn counter-clockwise: the sprite's top now points left.
    list.items.clear();
    DrawItem& d = add(DrawKind::Sprite, &ship, {0, 0}, {2, 2});
    // The x axis now points up and the y axis left: the corner (0.5, 0.5) goes to (-2 * 0.5, 2 *
    // 0.5) = (-1, 1).
    d.transform = {{0, 2, -2, 0, 0, 0}};
    build();
    const SpriteVertex* v = geo.sprites.data();
    // Corner 2 is the sprite's top right: after the turn it sits at the upper left.
    EXPECT_LT(v[2].x, 0);
    EXPECT_GT(v[2].y, 0);
    EXPECT_FLOAT_EQ(v[2].u, r.u1);
    EXPECT_FLOAT_EQ(v[2].v, r.v0);
}

TEST_F(BatchTest, CanvasItemsAreInScreenPixels) {
    // Pixels count from the lower left, so clip x = x / 270 - 1 and clip y = y / 480 - 1. The item
    // reaches from 0 to 270 across, which is -1 to 0.
    DrawItem& d = add(DrawKind::Image, nullptr, {135, 240}, {270, 480});
    d.screenSpace = true;
    d.rect = {0, 0, 270, 480};
    build();
    ASSERT_EQ(geo.spriteQuads(), 1u);
    Box b = box(0);  // the lower-left quarter of the screen
    EXPECT_NEAR(b.x0, -1, 1e-5f);
    EXPECT_NEAR(b.y0, -1, 1e-5f);
    EXPECT_NEAR(b.x1, 0, 1e-5f);
    EXPECT_NEAR(b.y1, 0, 1e-5f);
    // No sprite: a plain rectangle, sampled inside the white square.
    const AtlasRegion& q = atlas.region(atlas.quad());
    EXPECT_GE(geo.sprites[0].u, static_cast<float>(q.x) / static_cast<float>(atlas.width()));
    EXPECT_EQ(atlas.pixel(atlas.quad(), q.width / 2, q.height / 2), Color::white());
}

TEST_F(BatchTest, ImageFillsCutTheQuad) {
    struct Case {
        ImageFill method;
        float amount;
        unsigned quads;
        Box bounds;  // in the image's own -0.5..0.5 square (the image fills clip -1..1 here)
    };
    // A radial fill yields one quad for each quarter turn it covers until it is full, when it
    // falls back to the plain quad. An amount of 0 yields nothing, so its bounds are never read.
    const Case cases[] = {
        {ImageFill::Horizontal, 0.25f, 1, {-0.5f, -0.5f, -0.25f, 0.5f}},
        {ImageFill::Vertical, 0.5f, 1, {-0.5f, -0.5f, 0.5f, 0.0f}},
        {ImageFill::Horizontal, 0.0f, 0, {}},
        {ImageFill::Radial360, 0.25f, 1, {0.0f, 0.0f, 0.5f, 0.5f}},   // clockwise from the top
        {ImageFill::Radial360, 0.5f, 2, {0.0f, -0.5f, 0.5f, 0.5f}},
        {ImageFill::Radial360, 1.0f, 1, {-0.5f, -0.5f, 0.5f, 0.5f}},  // whole: one quad
    };
    for (const Case& c : cases) {
        list.items.clear();
        DrawItem& d = add(DrawKind::Image, &ship, {270, 480}, {540, 960});
        d.screenSpace = true;
        d.fillMethod = static_cast<int>(c.method);
        d.fillAmount = c.amount;
        build();
        ASSERT_EQ(geo.spriteQuads(), c.quads) << static_cast<int>(c.method) << " " << c.amount;
        // With no quads there are no vertices for box() to read.
        if (!c.quads) continue;
        Box b{1e9f, 1e9f, -1e9f, -1e9f};
        for (unsigned q = 0; q < c.quads; ++q) {
            Box k = box(q);
            b = {std::min(b.x0, k.x0), std::min(b.y0, k.y0), std::max(b.x1, k.x1), std::max(b.y1, k.y1)};
        }
        EXPECT_NEAR(b.x0, c.bounds.x0 * 2, 1e-4f);
        EXPECT_NEAR(b.y0, c.bounds.y0 * 2, 1e-4f);
        EXPECT_NEAR(b.x1, c.bounds.x1 * 2, 1e-4f);
        EXPECT_NEAR(b.y1, c.bounds.y1 * 2, 1e-4f);
    }
}

// Items keep their order, since later ones draw over earlier ones. The sixth item therefore opens
// a third run rather than joining the first, although both use the same shader.
TEST_F(BatchTest, RunsBreakOnlyWhereTheShaderChanges) {
    static const std::string silhouette = "silhouette";
    add(DrawKind::Sprite, &ship, {0, 0}, {1, 1});
    add(DrawKind::Mesh, &ring, {0, 0}, {1, 1});
    add(DrawKind::Particle, nullptr, {0, 0}, {1, 1}).color = {1, 0, 0, 1};
    add(DrawKind::Sprite, &ship, {0, 0}, {1, 1}).material = &silhouette;
    add(DrawKind::Sprite, &ship, {0, 0}, {1, 1}).material = &silhouette;
    add(DrawKind::Sprite, &ship, {0, 0}, {1, 1});
    // Being dropped, it must neither add a quad nor mark the last run as tinted.
    add(DrawKind::Sprite, &ship, {0, 0}, {1, 1}).color = {1, 1, 1, 0};  // invisible: dropped
    build();
    ASSERT_EQ(geo.batches.size(), 3u);
    EXPECT_EQ(geo.batches[0].shader, Shader::Sprite);
    EXPECT_EQ(geo.batches[0].quadCount, 3u);
    // The flag belongs to the whole run: one coloured item among three is enough to set it.
    EXPECT_TRUE(geo.batches[0].tinted);  // the red particle
    EXPECT_EQ(geo.batches[1].shader, Shader::Silhouette);
    // Counted in quads, not vertices: the first run holds quads 0 to 2.
    EXPECT_EQ(geo.batches[1].firstQuad, 3u);
    EXPECT_EQ(geo.batches[1].quadCount, 2u);
    EXPECT_EQ(geo.batches[2].shader, Shader::Sprite);
    EXPECT_EQ(geo.batches[2].quadCount, 1u);
    EXPECT_FALSE(geo.batches[2].tinted);
    EXPECT_EQ(geo.spriteQuads(), 6u);
}

TEST_F(BatchTest, AClipStartsARunAndEndsIt) {
    const Rect a{10, 10, 100, 100}, b{200, 200, 50, 50};
    // The image covers pixels 40 to 80 both ways, inside a and wholly outside b. It still gives a
    // quad under b, because the clip is only recorded on the run and the quad is not culled
    // against it.
    auto image = [&](bool clipped, Rect clip) {
        DrawItem& d = add(DrawKind::Image, &ship, {60, 60}, {40, 40});
        d.screenSpace = true;
        d.clipped = clipped;
        d.clip = clip;
    };
    image(false, {});
    image(true, a);
    image(true, a);
    image(true, b);
    image(false, {});
    build();
    ASSERT_EQ(geo.batches.size(), 4u);
    // All five images share a shader, so only a change of clip can split them. The two items under
    // a merge, while the unclipped first and last stay apart because clipped ones lie between
    // them.
    const std::pair<bool, Rect> expected[] = {{false, {}}, {true, a}, {true, b}, {false, {}}};
    const unsigned quads[] = {1, 2, 1, 1};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(geo.batches[i].clipped, expected[i].first) << i;
        EXPECT_EQ(geo.batches[i].clip, expected[i].second) << i;
        EXPECT_EQ(geo.batches[i].quadCount, quads[i]) << i;
    }
}

// A stretched image of a sprite with insets: nine quads whose outer bands keep the insets'
// size (times the canvas scale) and whose atlas coordinates cut the sprite at the insets.
TEST_F(BatchTest, NineSliceKeepsTheInsetsOfAStretchedSprite) {
    struct Case {
        const char* what;
        const std::string* sprite;
        Vec2 size;
        float sliceScale, fill;
        unsigned quads;
        float left, bottom;  // screen pixels of the lower-left corner quad
    };
    // The third case squeezes 16 pixels of insets into 8 each way, so all insets halve: 8 x 4
    // becomes 4 x 2, and the empty middle bands give no quads. A slice scale of 0 or a partial
    // fill takes the single-quad path, where half of 270 is 135.
    const Case cases[] = {
        {"stretched", &framed, {270, 96}, 1, 1, 9, 8, 4},
        {"on a canvas drawn twice as large", &framed, {270, 96}, 2, 1, 9, 16, 8},
        {"smaller than its insets: no middle left", &framed, {8, 8}, 1, 1, 4, 4, 2},
        {"with slicing off", &framed, {270, 96}, 0, 1, 1, 270, 96},
        {"partly filled", &framed, {270, 96}, 1, 0.5f, 1, 135, 96},
        {"a sprite without insets", &ship, {270, 96}, 1, 1, 1, 270, 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list.items.clear();
        DrawItem& d = add(DrawKind::Image, c.sprite, {270, 480}, c.size);
        d.screenSpace = true;
        d.sliceScale = c.sliceScale;
        d.fillAmount = c.fill;
        build();
        ASSERT_EQ(geo.spriteQuads(), c.quads);
        // Relies on the lower-left corner being the first quad written.
        Box k = box(0);
        EXPECT_NEAR((k.x1 - k.x0) * 270, c.left, 1e-3f);  // clip units to pixels: 540 / 2
        EXPECT_NEAR((k.y1 - k.y0) * 480, c.bottom, 1e-3f);
        if (c.quads != 9) continue;
        // The middle quad samples the sprite between its insets.
        const AtlasRegion& r = atlas.region(atlas.find(framed));
        // The width and height of one sprite pixel in atlas coordinates, as the sprite is 32
        // pixels each way.
        const float du = (r.u1 - r.u0) / 32, dv = (r.v1 - r.v0) / 32;
        float u0 = 1e9f, v0 = 1e9f;
        // Vertices 16 to 19 belong to quad 4, the centre of the nine.
        for (std::size_t i = 16; i < 20; ++i) {
            u0 = std::min(u0, geo.sprites[i].u);
            v0 = std::min(v0, geo.sprites[i].v);
        }
        EXPECT_NEAR(u0, r.u0 + 8 * du, 1e-6f);
        EXPECT_NEAR(v0, r.v0 + 12 * dv, 1e-6f);  // the top inset, counted down from the top
    }
}

TEST_F(BatchTest, TintsArePremultiplied) {
    add(DrawKind::Sprite, &ship, {0, 0}, {1, 1}).color = {1.0f, 0.5f, 0.0f, 0.5f};
    build();
    const uint8_t* c = geo.sprites[0].color;
    // Colour is multiplied by alpha, then rounded to a byte: 1 * 0.5 * 255 = 127.5 gives 128, and
    // 0.5 * 0.5 * 255 = 63.75 gives 64. Truncating would give 127 and 63.
    EXPECT_EQ(c[0], 128);
    EXPECT_EQ(c[1], 64);
    EXPECT_EQ(c[2], 0);
    EXPECT_EQ(c[3], 128);
}

TEST_F(BatchTest, AMissingSpriteIsSkippedAndReportedOnce) {
    // Has to exist before the build whose messages it counts.
    LogCapture log;
    for (int i = 0; i < 50; ++i) add(DrawKind::Sprite, &missing, {0, 0}, {1, 1});
    add(DrawKind::Sprite, &ship, {0, 0}, {1, 1});
    build();
    EXPECT_EQ(geo.spriteQuads(), 1u);
    EXPECT_EQ(log.count("no_such_sprite"), 1);
    // Texts without a font: skipped, said once.
    static const std::string words = "HELLO";
    add(DrawKind::Text, nullptr, {0, 0}, {1, 1}).text = &words;
    add(DrawKind::Text, nullptr, {0, 0}, {1, 1}).text = &words;
    build();
    EXPECT_EQ(geo.textQuads(), 0u);
    EXPECT_EQ(log.count("no font"), 1);
}

TEST_F(BatchTest, AWarmBuilderReusesItsBuffers) {
    for (int i = 0; i < 500; ++i) add(DrawKind::Sprite, &ship, {0, 0}, {1, 1});
    // One builder serves every frame here, unlike build(), which would start afresh each time.
    BatchBuilder b(atlas, nullptr);
    b.build(list, geo);
    // The address is kept as well as the capacity, since a buffer could be reallocated at the same
    // capacity. The final count of 500 also shows that four builds do not pile up.
    const SpriteVertex* before = geo.sprites.data();
    const std::size_t capacity = geo.sprites.capacity();
    for (int frame = 0; frame < 3; ++frame) b.build(list, geo);
    EXPECT_EQ(geo.sprites.data(), before);
    EXPECT_EQ(geo.sprites.capacity(), capacity);
    EXPECT_EQ(geo.spriteQuads(), 500u);
}

// An outlined text draws every glyph's outline before any glyph's fill, so no outline lies
// over a neighbouring letter (the HUD's digits, "Paused", the end panel).
TEST(BatchText, OutlinesOfEveryGlyphComeBeforeAnyFill) {
    SdfFont font;
    bool loaded = false;
    // Stops at the first path that loads. The assignment inside the condition keeps the result for
    // the skip below.
    for (const std::string& p : SdfFont::searchPaths())
        if ((loaded = font.loadFile(p, nullptr))) break;
    if (!loaded) GTEST_SKIP() << "the bundled font is not installed";
    ArtLibrary art;
    Atlas atlas;
    std::vector<std::string> errors;
    ASSERT_TRUE(atlas.build(art, &font, 2048, errors, 1));
    DrawList list;
    list.screenWidth = 540;
    list.screenHeight = 960;
    const std::string digits = "808";
    DrawItem& d = list.items.emplace_back();
    d.kind = DrawKind::UIText;
    d.screenSpace = true;
    d.text = &digits;
    d.fontSize = 44;
    d.rect = {0, 0, 240, 60};
    // No scaling, only a move to (120, 30), the middle of the 240 x 60 rectangle. The letter size
    // comes from fontSize.
    d.transform = {{1, 0, 0, 1, 120, 30}};
    d.color = {0.1f, 0.1f, 0.15f, 1};
    d.outlineColor = {1, 1, 1, 1};
    d.outlineWidth = 0.18f;
    FrameGeometry geo;
    BatchBuilder(atlas, &font).build(list, geo);
    ASSERT_EQ(geo.textQuads(), 6u) << "three glyphs, each outlined and filled";
    // Quads 0 to 2 are the outlines of 8, 0 and 8, and quads 3 to 5 their fills. One vertex of
    // each quad is looked at.
    for (std::size_t q = 0; q < 6; ++q) {
        const TextVertex& v = geo.texts[q * 4];
        const bool outlinePass = q < 3;
        EXPECT_EQ(v.params[0] > 0, outlinePass) << "quad " << q;
        // The fill's red is 0.1 * 255 = 25.5, rounded to 26. Both colours have alpha 1, so
        // premultiplying does not change them.
        EXPECT_EQ(v.color[0], outlinePass ? 255 : 26) << "quad " << q;
        EXPECT_EQ(v.color[0], v.outline[0]) << "each pass is one colour";
    }
    // A text without an outline is one pass.
    d.outlineWidth = 0;
    // d still refers to the item in the list, so this build sees the new width, and only the three
    // fills remain.
    BatchBuilder(atlas, &font).build(list, geo);
    EXPECT_EQ(geo.textQuads(), 3u);
}

#endif  // VORSILT_HAVE_DESKTOP
