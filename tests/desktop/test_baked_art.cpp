// The atlas and font baked ahead of time (the page and `vorsilt play` load them instead of
// rasterising): a bake reads back as the atlas and font it was made from, belongs to its art
// only, and a damaged one is refused without touching what the renderer holds; the window
// takes the build's bake and builds its own atlas, saying why, when it cannot.
#ifdef VORSILT_HAVE_DESKTOP

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "desktop/virtual_display.h"
#include "platform/gles/baked_art.h"
#include "platform/random.h"
#include "support/process.h"

using namespace engine;
using namespace engine::gles;

namespace {

// Builds the same two sprites afresh on each call, so two calls give libraries with equal
// contents. The panel sets the aspect, pivot and slice that the disc leaves at their defaults.
ArtLibrary sampleArt() {
    ArtLibrary art;
    SpriteArt disc;
    disc.name = "disc";
    disc.size = 40;
    ArtShape c;
    c.kind = ShapeKind::Circle;
    c.radius = 0.8f;
    c.color = {1, 0.5f, 0, 1};
    disc.shapes.push_back(c);
    art.add(disc);
    SpriteArt panel;
    panel.name = "panel";
    panel.size = 48;
    panel.aspect = {2, 1};
    panel.pivot = {0.5f, 0};
    panel.slice = {6, 6, 6, 6};
    ArtShape r;
    r.kind = ShapeKind::Polygon;
    r.points = {{-1, -1}, {1, -1}, {0, 1}};
    panel.shapes.push_back(r);
    art.add(panel);
    return art;
}

// Each test gets its own font, atlas and bake, so a test can compare what BakedArt::read returns
// with the live pair the bytes were written from.
class BakedArtTest : public ::testing::Test {
protected:
    // A skip or a failed ASSERT in here keeps the test body from running, so the tests may rely on
    // a loaded font and a finished atlas.
    void SetUp() override {
        for (const std::string& p : SdfFont::searchPaths())
            if (font.loadFile(p, nullptr)) break;
        if (!font.loaded()) GTEST_SKIP() << "the bundled font is not installed";
        art = sampleArt();
        std::vector<std::string> errors;
        ASSERT_TRUE(atlas.build(art, &font, 2048, errors, 2));
        // Has to follow the build, which fills the atlas written here. The key passed in is the
        // one a later read must be given.
        bytes = BakedArt::write(atlas, font, BakedArt::artKey(art));
    }

    ArtLibrary art;
    SdfFont font;
    Atlas atlas;
    std::vector<uint8_t> bytes;
};

// Puts either font through the same size, alignment and wrap width, so that two results can be
// compared glyph by glyph.
std::vector<PlacedGlyph> layout(const SdfFont& f, const std::string& text) {
    std::vector<PlacedGlyph> out;
    layoutText(f, text, 20, TextAlign::Center, 120, out);
    return out;
}

}  // namespace

TEST_F(BakedArtTest, ReadsBackAsTheAtlasAndFontItWasMadeFrom) {
    Atlas a;
    SdfFont f;
    std::string error;
    ASSERT_TRUE(BakedArt::read(bytes, BakedArt::artKey(art), a, f, &error)) << error;
    EXPECT_EQ(a.width(), atlas.width());
    EXPECT_EQ(a.height(), atlas.height());
    EXPECT_EQ(a.pixels(), atlas.pixels());
    // Stops the test on a mismatch, because the loop over the regions uses one count to index both
    // atlases.
    ASSERT_EQ(a.regionCount(), atlas.regionCount());
    // Besides the art's own sprites this looks up the shapes the atlas adds itself, and a name in
    // neither, for which both atlases must give the same answer.
    for (const char* name : {"disc", "panel", Atlas::kQuad, Atlas::kCircle, Atlas::kRing, "nothing"}) {
        ASSERT_EQ(a.find(name), atlas.find(name)) << name;
        ASSERT_EQ(a.mesh(name), atlas.mesh(name)) << name;
    }
    EXPECT_EQ(a.quad(), atlas.quad());
    for (std::size_t i = 0; i < a.regionCount(); ++i) {
        const AtlasRegion &x = a.region(static_cast<int>(i)), &y = atlas.region(static_cast<int>(i));
        EXPECT_EQ(x.name, y.name);
        // Compared without a tolerance: the floats have to come through the bake unchanged.
        EXPECT_EQ(std::vector<float>({x.u0, x.v0, x.u1, x.v1, x.pivot.x, x.pivot.y, x.slice.left, x.slice.top}),
                  std::vector<float>({y.u0, y.v0, y.u1, y.v1, y.pivot.x, y.pivot.y, y.slice.left, y.slice.top}));
    }
    // Text lays out glyph for glyph as with the font itself, kerning, wrapping and the
    // replacement for a missing character included.
    const std::string text = "AVAST, Wave \xE2\x80\x94 \xE2\x98\x85 caf\xC3\xA9 \xE4\xB8\x80 To";
    const auto mine = layout(f, text), theirs = layout(font, text);
    ASSERT_EQ(mine.size(), theirs.size());
    for (std::size_t i = 0; i < mine.size(); ++i) {
        EXPECT_EQ(mine[i].glyph->codepoint, theirs[i].glyph->codepoint);
        EXPECT_EQ(mine[i].glyph->region, theirs[i].glyph->region);
        EXPECT_EQ(std::vector<float>({mine[i].x0, mine[i].y0, mine[i].x1, mine[i].y1}),
                  std::vector<float>({theirs[i].x0, theirs[i].y0, theirs[i].x1, theirs[i].y1}));
    }
}

TEST_F(BakedArtTest, KeyFollowsEverythingTheAtlasIsMadeFrom) {
    const uint64_t key = BakedArt::artKey(art);
    // A second library with equal contents must give the same key, so nothing tied to one object,
    // such as an address, may enter it.
    EXPECT_EQ(BakedArt::artKey(sampleArt()), key);
    // An entry has to set a value the sprite does not have yet, as slice.left going from 6 to 7 on
    // the panel; otherwise the key would rightly stay the same and the check would fail.
    const std::vector<std::pair<const char*, std::function<void(SpriteArt&)>>> changes = {
        {"size", [](SpriteArt& s) { s.size += 1; }},
        {"aspect", [](SpriteArt& s) { s.aspect.y = 0.5f; }},
        {"pivot", [](SpriteArt& s) { s.pivot.x = 0.25f; }},
        {"slice", [](SpriteArt& s) { s.slice.left = 7; }},
        {"colour", [](SpriteArt& s) { s.shapes[0].color.g = 0.51f; }},
        {"point", [](SpriteArt& s) { s.shapes[0].points.push_back({0.5f, 0.5f}); }},
        {"softness", [](SpriteArt& s) { s.shapes[0].softness = 0; }},
        {"hollow", [](SpriteArt& s) { s.shapes[0].hollow = true; }},
        {"another shape", [](SpriteArt& s) { s.shapes.push_back(s.shapes[0]); }},
    };
    const ArtLibrary base = sampleArt();
    for (const auto& [what, change] : changes) {
        for (const char* sprite : {"disc", "panel"}) {
            ArtLibrary other;
            for (const auto& [name, a] : base.all()) {
                SpriteArt copy = a;
                // The other sprite goes in unaltered, so a new key can only come from this one
                // change.
                if (name == sprite) change(copy);
                other.add(copy);
            }
            EXPECT_NE(BakedArt::artKey(other), key) << what << " of " << sprite;
        }
    }
    ArtLibrary more = sampleArt();
    SpriteArt extra = *more.find("disc");
    extra.name = "disc2";
    more.add(extra);
    EXPECT_NE(BakedArt::artKey(more), key);
}

TEST_F(BakedArtTest, RefusesWhatIsNotThisArtsSoundBake) {
    const uint64_t key = BakedArt::artKey(art);
    // Spoils a copy, since the cases after it still need the sound bytes.
    auto with = [&](std::size_t at, uint8_t v) {
        std::vector<uint8_t> b = bytes;
        b[at] = v;
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint64_t key;
        const char* error;
    };
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    // Each case expects the message of its own check: the mark in the first four bytes, the
    // version that starts at byte 4, the key, then the sizes. Flipping one bit of the key is
    // enough to make it other art.
    const std::vector<Case> cases = {
        {"empty", {}, key, "not a baked atlas"},
        {"another file", {'P', 'N', 'G', '!', 1, 0, 0, 0}, key, "not a baked atlas"},
        {"another version", with(4, 99), key, "version 99"},
        {"other art", bytes, key ^ 1, "made from other art"},
        {"a byte too many", longer, key, "damaged"},
        {"the pixels cut short", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), key, "damaged"},
        {"the tables cut short", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 200), key, "damaged"},
    };
    for (const Case& c : cases) {
        Atlas a = atlas;  // what a renderer holds already is kept
        SdfFont f;
        std::string error;
        EXPECT_FALSE(BakedArt::read(c.bytes, c.key, a, f, &error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(a.regionCount(), atlas.regionCount()) << c.what;
        EXPECT_FALSE(f.loaded()) << c.what;
    }
}

// Spoiled tables are refused, or read into an atlas and font whose every index and
// rectangle lies inside what was read: nothing a renderer looks up can go out of bounds.
TEST_F(BakedArtTest, SpoiledTablesNeverYieldAnIndexOutOfBounds) {
    const uint64_t key = BakedArt::artKey(art);
    const std::size_t tables = bytes.size() - atlas.pixels().size();
    Random rng(12);
    int refused = 0;
    for (int trial = 0; trial < 400; ++trial) {
        std::vector<uint8_t> b = bytes;
        const int spoils = 1 + trial % 3;
        for (int k = 0; k < spoils; ++k) {
            // Past the mark, version and key: the tables and the counts before the pixels.
            const auto at = static_cast<std::size_t>(rng.range(16, static_cast<int>(tables)));
            b[at] = static_cast<uint8_t>(trial % 2 ? rng.range(0, 256) : b[at] ^ 0x80);
        }
        Atlas a;
        SdfFont f;
        if (!BakedArt::read(b, key, a, f, nullptr)) {
            ++refused;
            continue;
        }
        ASSERT_EQ(a.pixels().size(), static_cast<std::size_t>(a.width()) * static_cast<std::size_t>(a.height()) * 4);
        for (std::size_t i = 0; i < a.regionCount(); ++i) {
            const AtlasRegion& r = a.region(static_cast<int>(i));
            ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= a.width() && r.y + r.height <= a.height()) << trial;
        }
        for (const char* name : {"disc", "panel", Atlas::kQuad, Atlas::kCircle, Atlas::kRing})
            ASSERT_LT(a.find(name), static_cast<int>(a.regionCount())) << trial;
        ASSERT_TRUE(a.quad() >= 0 && a.quad() < static_cast<int>(a.regionCount())) << trial;
        for (uint32_t cp = 0; cp < 0x2700; ++cp) {
            const Glyph* g = f.glyph(cp);
            ASSERT_TRUE(g >= f.glyphs().data() && g < f.glyphs().data() + f.glyphs().size()) << trial << " U+" << cp;
            if (g->fieldWidth > 0) {
                ASSERT_LT(g->region, static_cast<int>(a.regionCount())) << trial;
            }
        }
    }
    EXPECT_GT(refused, 100) << "most spoils must be caught";
}

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

// `play` in a virtual display: the build's own bake is taken as it is; a bake of other art,
// a damaged one or none is said in one line, and the game builds its atlas and plays on.
TEST(PlayBake, TheWindowTakesTheBuildsBakeOrSaysWhyNot) {
    if (!haveVirtualDisplay()) GTEST_SKIP() << "xvfb-run is not installed";
    const fs::path dir = fs::path(testing::TempDir()) / ("vorsilt_play_bake_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const fs::path build = fs::path(VORSILT_BINARY).parent_path();
    const fs::path bake = build / "baked" / "art.bin";
    ASSERT_TRUE(fs::is_regular_file(bake)) << "the build makes " << bake;

    // Other art: the shipped content with one sprite a pixel larger (not where the programs
    // below look for content).
    const fs::path other = dir / "other" / "content";
    fs::create_directories(other.parent_path());
    fs::copy(VORSILT_SOURCE_DIR "/content", other, fs::copy_options::recursive);
    std::string ship = readAll(other / "art/ship.json");
    const std::size_t size = ship.find("\"size\": 96");
    ASSERT_NE(size, std::string::npos);
    ship.replace(size, 10, "\"size\": 97");
    std::ofstream(other / "art/ship.json", std::ios::binary | std::ios::trunc) << ship;
    // A program of its own beside a bake cut short, and one with none where it looks.
    for (const char* folder : {"damaged", "none"}) {
        fs::create_directories(dir / folder);
        fs::copy_file(VORSILT_BINARY, dir / folder / "vorsilt");
    }
    fs::create_directories(dir / "damaged/baked");
    const std::string bytes = readAll(bake);
    std::ofstream(dir / "damaged/baked/art.bin", std::ios::binary) << bytes.substr(0, bytes.size() - 1);

    struct Case {
        std::string what, program, args, says;
    };
    const std::string noBake = "no baked atlas at " + (dir / "none/baked/art.bin").string() + ", " +
                               (dir / "baked/art.bin").string() + " or " + (dir / "share/vorsilt/baked/art.bin").string();
    const Case cases[] = {
        {"the build's bake", VORSILT_BINARY, "", ""},
        {"other art", VORSILT_BINARY, "--content " + other.string(), "the baked atlas was made from other art"},
        {"damaged", (dir / "damaged/vorsilt").string(), "", "the baked atlas is damaged"},
        {"none", (dir / "none/vorsilt").string(), "", noBake},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path log = dir / "log.txt";
        const std::string command = inVirtualDisplay() + c.program +
                                    " play --scene sc_Menu --frames 1 --record-dir " + (dir / "record").string() +
                                    " " + c.args + " > " + log.string() + " 2>&1";
        const int status = testsupport::shell(command).status;
        const std::string output = readAll(log);
        ASSERT_EQ(status, 0) << command << "\n" << output;
        const bool baked = c.says.empty();
        EXPECT_EQ(occurrences(output, "the atlas is built now"), baked ? 0u : 1u) << output;
        if (!baked) {
            EXPECT_EQ(occurrences(output, "renderer: " + c.says + "; the atlas is built now"), 1u) << output;
        }
        // The renderer's line says where its atlas came from; either way the text has its glyphs.
        EXPECT_EQ(occurrences(output, "and the font's glyphs (baked)"), baked ? 1u : 0u) << output;
        EXPECT_EQ(occurrences(output, "and the font's glyphs"), 1u) << output;
    }
    fs::remove_all(dir);
}

#endif
