// Shipped texts laid out by hand, measured with the bundled font: their own line breaks
// are the only ones, so no word is left alone on a line the font wrapped.
#ifdef VORSILT_HAVE_DESKTOP

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "support/shipped_game.h"
#include "platform/gles/font.h"
#include "platform/render_model.h"
#include "platform/shared_state.h"
#include "platform/widgets/pointer.h"
#include "run/tags.h"

using namespace engine;
using namespace engine::gles;

namespace {

int linesOf(const std::vector<PlacedGlyph>& glyphs) {
    std::set<int> baselines;
    for (const PlacedGlyph& g : glyphs) baselines.insert(static_cast<int>(std::lround(g.y0 * 4)));
    return static_cast<int>(baselines.size());
}

}  // namespace

TEST(ShippedText, TheHowToPlayPanelBreaksOnlyWhereItsTextDoes) {
    SdfFont font;
    bool loaded = false;
    for (const std::string& p : SdfFont::searchPaths())
        if ((loaded = font.loadFile(p, nullptr))) break;
    if (!loaded) GTEST_SKIP() << "the bundled font is not installed";

    resetSharedState();
    World world;
    Content content;
    ASSERT_NO_FATAL_FAILURE(openBareSceneWithContent(world, content));
    world.loadScene(vorsilt::names::sc_Game);  // a first run: the panel is up
    world.frames(2, 1.0 / 60);
    DrawList list;
    buildDrawList(world, list);
    const Object* body = findPath(world, "Canvas/HowToPlay/Body");
    ASSERT_NE(body, nullptr);
    int checked = 0;
    for (const DrawItem& d : list.items) {
        if (d.kind != DrawKind::UIText || !d.source || &d.source->object() != body) continue;
        std::vector<PlacedGlyph> wrapped, unwrapped;
        layoutText(font, *d.text, d.fontSize, d.alignment, d.rect.width, wrapped);
        layoutText(font, *d.text, d.fontSize, d.alignment, 0, unwrapped);
        EXPECT_EQ(linesOf(wrapped), linesOf(unwrapped)) << *d.text;
        ++checked;
    }
    EXPECT_EQ(checked, 1);
}

#endif  // VORSILT_HAVE_DESKTOP
