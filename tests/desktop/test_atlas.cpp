// The atlas: sprites rasterised with smooth edges, packed without overlap, found by name;
// what does not fit is reported and the rest still builds.
#ifdef VORSILT_HAVE_DESKTOP

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/gles/atlas.h"

using namespace engine;
using namespace engine::gles;

namespace {

SpriteArt disc(const std::string& name, int size, Color color = {1, 1, 1, 1}, float radius = 1) {
    SpriteArt a;
    a.name = name;
    a.size = size;
    ArtShape s;
    s.kind = ShapeKind::Circle;
    s.radius = radius;
    s.softness = 0;  // a hard edge in the art: the rasteriser must smooth it
    s.color = color;
    a.shapes.push_back(s);
    return a;
}

}  // namespace

TEST(Atlas, EdgesAreAntiAliasedAndInsidesExact) {
    const int n = 32;
    std::vector<uint8_t> px(n * n * 4);
    rasterizeSprite(disc("d", n, {1, 0.5f, 0, 1}, 0.7f), n, n, px.data(), n * 4);
    auto alpha = [&](int x, int y) { return px[static_cast<std::size_t>((y * n + x) * 4 + 3)]; };
    EXPECT_EQ(alpha(16, 16), 255);
    EXPECT_EQ(alpha(0, 0), 0);
    // Premultiplied: the centre's green is half its alpha.
    EXPECT_EQ(px[static_cast<std::size_t>((16 * n + 16) * 4 + 1)], 128);
    // Along a row through the middle, alpha climbs from 0 to 255 through in-between
    // values instead of jumping, and the pixels the edge crosses are about as covered
    // as the disc covers them.
    int partial = 0;
    for (int x = 0; x < n / 2; ++x)
        if (alpha(x, 15) > 10 && alpha(x, 15) < 245) ++partial;
    EXPECT_GE(partial, 1);
    double covered = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) covered += alpha(x, y) / 255.0;
    EXPECT_NEAR(covered, kPi * 11.2 * 11.2, 3.0);  // the disc's area in pixels
}

TEST(Atlas, PacksEverySpriteApartAndFindsThemByName) {
    ArtLibrary art;
    for (int i = 0; i < 40; ++i) art.add(disc("s" + std::to_string(i), 16 + (i * 7) % 60));
    Atlas atlas;
    std::vector<std::string> errors;
    ASSERT_TRUE(atlas.build(art, nullptr, 1024, errors, 2)) << errors.front();
    std::vector<const AtlasRegion*> regions;
    for (int i = 0; i < 40; ++i) {
        int r = atlas.find("s" + std::to_string(i));
        ASSERT_GE(r, 0);
        const AtlasRegion& g = atlas.region(r);
        EXPECT_EQ(g.width, 16 + (i * 7) % 60);
        EXPECT_LE(g.x + g.width, atlas.width());
        EXPECT_LE(g.y + g.height, atlas.height());
        EXPECT_NEAR(g.u1 - g.u0, static_cast<float>(g.width) / static_cast<float>(atlas.width()), 1e-6f);
        regions.push_back(&g);
    }
    // At least one transparent pixel between any two, so filtering never mixes them.
    for (std::size_t a = 0; a < regions.size(); ++a)
        for (std::size_t b = a + 1; b < regions.size(); ++b) {
            const AtlasRegion &p = *regions[a], &q = *regions[b];
            bool apart = p.x + p.width < q.x || q.x + q.width < p.x || p.y + p.height < q.y || q.y + q.height < p.y;
            EXPECT_TRUE(apart) << p.name << " and " << q.name;
        }
    // Mesh shapes are built in; a content sprite of the same name would win.
    EXPECT_GE(atlas.mesh("circle"), 0);
    EXPECT_EQ(atlas.find("circle"), atlas.mesh("circle"));
    EXPECT_EQ(atlas.find("nothing"), -1);
    EXPECT_EQ(atlas.mesh("s1"), atlas.find("s1"));  // a sprite serves as a flat mesh
    EXPECT_EQ(atlas.mesh("nothing"), -1);
}

TEST(Atlas, WhatCannotFitIsReportedAndTheRestStillBuilds) {
    ArtLibrary art;
    art.add(disc("huge", 1000));
    art.add(disc("small", 16, {0, 1, 0, 1}));
    Atlas atlas;
    std::vector<std::string> errors;
    EXPECT_FALSE(atlas.build(art, nullptr, 256, errors, 1));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("huge"), std::string::npos);
    EXPECT_EQ(atlas.find("huge"), -1);
    int small = atlas.find("small");
    ASSERT_GE(small, 0);
    EXPECT_EQ(atlas.pixel(small, 8, 8), Color(0, 1, 0, 1));
}

#endif  // VORSILT_HAVE_DESKTOP
