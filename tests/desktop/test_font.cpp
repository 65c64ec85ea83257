// The bundled font's glyph fields and the text layout: alignment, lines, wrapping, UTF-8.
#ifdef VORSILT_HAVE_DESKTOP

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gles/font.h"

using namespace engine;
using namespace engine::gles;

namespace {

class FontTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        font = new SdfFont;
        for (const std::string& p : SdfFont::searchPaths())
            if (font->loadFile(p, nullptr)) return;
    }
    static void TearDownTestSuite() {
        delete font;
        font = nullptr;
    }
    void SetUp() override {
        if (!font->loaded()) GTEST_SKIP() << "the bundled font is not installed";
    }

    struct Extent {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    };
    static Extent extent(const std::vector<PlacedGlyph>& g) {
        Extent e;
        for (const auto& p : g) {
            e.x0 = std::min(e.x0, p.x0);
            e.y0 = std::min(e.y0, p.y0);
            e.x1 = std::max(e.x1, p.x1);
            e.y1 = std::max(e.y1, p.y1);
        }
        return e;
    }

    static SdfFont* font;
    std::vector<PlacedGlyph> out;
};
SdfFont* FontTest::font = nullptr;

}  // namespace

TEST(Utf8, DecodesWhatTextsHoldAndReplacesBrokenBytes) {
    struct Case {
        std::string text;
        std::vector<uint32_t> codepoints;
    };
    const Case cases[] = {
        {"Az", {'A', 'z'}},
        {"\xC3\xA9t\xC3\xA9", {0xE9, 't', 0xE9}},   // été
        {"\xE2\x82\xAC", {0x20AC}},                  // euro sign
        {"\xF0\x9F\x98\x80", {0x1F600}},             // four bytes
        {"\xC3", {0xFFFD}},                          // cut short
        {"\x80x", {0xFFFD, 'x'}},                    // a stray continuation byte
        {"\xE2\x28\xA1", {0xFFFD, '(', 0xFFFD}},     // a broken sequence resumes at the next byte
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> got;
        for (std::size_t i = 0; i < c.text.size();) got.push_back(nextCodepoint(c.text, i));
        EXPECT_EQ(got, c.codepoints) << c.text;
    }
}

TEST_F(FontTest, GlyphsHaveFieldsAndUnknownOnesFallBack) {
    const Glyph* a = font->glyph('A');
    ASSERT_NE(a, nullptr);
    EXPECT_GT(a->fieldWidth, 0);
    EXPECT_GT(a->advance, 0.3f);
    EXPECT_LT(a->advance, 1.0f);
    EXPECT_EQ(font->glyph(' ')->fieldWidth, 0);  // nothing to draw, but it advances
    EXPECT_GT(font->glyph(' ')->advance, 0);
    EXPECT_EQ(font->glyph(0xE9)->codepoint, 0xE9u);
    EXPECT_EQ(font->glyph(0x4E2D)->codepoint, static_cast<uint32_t>('?'));  // not in the set
    // The field holds the edge value on the outline: inside above it, outside below.
    const Glyph* dot = font->glyph('.');
    int maxValue = *std::max_element(dot->field.begin(), dot->field.end());
    EXPECT_GT(maxValue, SdfFont::kOnEdge);
    EXPECT_LT(dot->field.front(), SdfFont::kOnEdge);
}

TEST_F(FontTest, AlignmentPlacesLinesAboutTheAnchor) {
    const float size = 10;
    layoutText(*font, "Vorsilt", size, TextAlign::Left, 0, out);
    Extent left = extent(out);
    layoutText(*font, "Vorsilt", size, TextAlign::Right, 0, out);
    Extent right = extent(out);
    layoutText(*font, "Vorsilt", size, TextAlign::Center, 0, out);
    Extent centre = extent(out);
    ASSERT_EQ(out.size(), 7u);
    // Glyph quads carry their field's margin; the letters are inside it.
    const float margin = static_cast<float>(SdfFont::kPadding) / SdfFont::kPixelHeight * size;
    const float width = left.x1 - left.x0 - 2 * margin;
    EXPECT_GT(width, 2.5f * size);
    EXPECT_NEAR(left.x0 + margin, 0, 0.1f * size);   // starts at the anchor (less the side bearing)
    EXPECT_NEAR(right.x1 - margin, 0, 0.1f * size);  // ends there
    EXPECT_NEAR(centre.x0 + centre.x1, 0, 0.1f * size);
    // One line, centred vertically: capitals sit about the middle.
    EXPECT_NEAR(centre.y0 + centre.y1, 0, 0.3f * size);
    EXPECT_GT(centre.y1 - centre.y0 - 2 * margin, 0.6f * size);
}

TEST_F(FontTest, LinesBreakAtNewlinesAndWrapBetweenWords) {
    const float size = 20;
    layoutText(*font, "AB\nAB", size, TextAlign::Left, 0, out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_NEAR(out[0].y0 - out[2].y0, font->lineAdvance() * size, 1e-3f);  // the second line is below
    EXPECT_FLOAT_EQ(out[0].x0, out[2].x0);                                  // and starts again at the left
    Extent two = extent(out);
    EXPECT_NEAR(two.y0 + two.y1, 0, 0.3f * size);  // the block stays centred

    // Wrapping: three words that fit two a line at this width.
    layoutText(*font, "AB AB", size, TextAlign::Left, 0, out);
    const float pair = extent(out).x1 - extent(out).x0;
    layoutText(*font, "AB AB AB", size, TextAlign::Left, pair * 1.05f, out);
    ASSERT_EQ(out.size(), 6u);
    EXPECT_FLOAT_EQ(out[4].y0, out[0].y0 - font->lineAdvance() * size);
    EXPECT_FLOAT_EQ(out[4].x0, out[0].x0);
    EXPECT_FLOAT_EQ(out[2].y0, out[0].y0);
    // A word wider than the width stays whole on its line.
    layoutText(*font, "ABABABAB", size, TextAlign::Left, size, out);
    auto baseline = [&](const PlacedGlyph& g) { return g.y0 - g.glyph->y0 * size; };
    for (const auto& g : out) EXPECT_NEAR(baseline(g), baseline(out[0]), 1e-4f);
}

TEST_F(FontTest, AWarmLayoutReusesItsBuffer) {
    layoutText(*font, "SCORE 1234567", 30, TextAlign::Center, 0, out);
    const PlacedGlyph* data = out.data();
    for (int i = 0; i < 5; ++i) layoutText(*font, "SCORE 7654321", 30, TextAlign::Center, 0, out);
    EXPECT_EQ(out.data(), data);
}

TEST(FontLoading, ABrokenFileIsRefusedWithAReason) {
    SdfFont f;
    std::string error;
    EXPECT_FALSE(f.loadMemory({'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't', '!', '!', '!'}, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(f.loaded());
    EXPECT_FALSE(f.loadFile("/no/such/font.ttf", &error));
    EXPECT_NE(error.find("/no/such/font.ttf"), std::string::npos);
    std::vector<PlacedGlyph> out{{nullptr, 0, 0, 0, 0}};
    layoutText(f, "text", 10, TextAlign::Left, 0, out);  // an unloaded font lays out nothing
    EXPECT_TRUE(out.empty());
}

#endif  // VORSILT_HAVE_DESKTOP
