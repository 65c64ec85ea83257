#pragma once
// The bundled font as signed-distance-field glyphs, and text layout. Glyph fields are made
// once at start-up and packed into the sprite atlas; a glyph then draws sharp at any size,
// and an outline is just a lower threshold on the same field.
//
// Units: one "em" here is the font's line height (ascent - descent), so a text of size S
// has lines S units tall.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render_model.h"

namespace engine::gles {

struct Glyph {
    uint32_t codepoint = 0;
    float advance = 0;                     // em
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // quad around the pen on the baseline, em, y up
    int fieldWidth = 0, fieldHeight = 0;   // 0: nothing to draw (a space)
    std::vector<uint8_t> field;            // rows top-down; emptied once packed
    int region = -1;                       // atlas region, set by the atlas builder
};

class SdfFont {
public:
    static constexpr int kPixelHeight = 48;     // line height the fields are made at
    static constexpr int kPadding = 10;         // field pixels around each glyph
    static constexpr int kOnEdge = 160;         // field value on the outline of a glyph
    static constexpr float kPerPixel = 16.0f;   // field value change per field pixel
    // The widest outline the fields can show, in em.
    static constexpr float kMaxOutline = (kOnEdge / kPerPixel - 1.0f) / kPixelHeight;

    // Reads a TrueType file and makes the fields of the glyphs the game can show
    // (printable ASCII, Latin-1 and a few symbols). False with a reason when unusable.
    bool loadFile(const std::string& path, std::string* error);
    bool loadMemory(std::vector<uint8_t> ttf, std::string* error);
    bool loaded() const { return !glyphs_.empty(); }

    // The glyph of `cp`, or the replacement ('?') when the font has none.
    const Glyph* glyph(uint32_t cp) const;
    float kerning(uint32_t left, uint32_t right) const;  // em
    float ascent() const { return ascent_; }              // em, above the baseline
    float lineAdvance() const { return lineAdvance_; }    // em, baseline to baseline

    std::vector<Glyph>& glyphs() { return glyphs_; }
    const std::vector<Glyph>& glyphs() const { return glyphs_; }

    // Where the bundled font is looked for: beside the executable (fonts/), then the
    // system's copy of the same font.
    static std::vector<std::string> searchPaths();

private:
    friend struct BakedArt;  // writes and reads the tables (baked_art.h)

    std::vector<uint8_t> ttf_;
    std::vector<Glyph> glyphs_;
    std::vector<int32_t> direct_;        // codepoint < 256 -> glyph index, -1 none
    std::vector<uint32_t> extraCodes_;   // sorted codepoints >= 256
    std::vector<int32_t> extraIndex_;
    std::vector<int8_t> kern_;           // printable ASCII pairs, 1/64 em
    float ascent_ = 0.8f;
    float lineAdvance_ = 1.0f;
    int replacement_ = -1;
};

// Decodes one UTF-8 sequence at `i` (advancing it); malformed bytes read as U+FFFD.
uint32_t nextCodepoint(std::string_view s, std::size_t& i);

// A glyph placed by the layout, in the text's own units (origin at its anchor, y up).
struct PlacedGlyph {
    const Glyph* glyph;
    float x0, y0, x1, y1;
};

// Lays `text` out in lines of `size` units. `wrapWidth` > 0 breaks lines between words
// so they fit (a word longer than the width stays whole). Lines are aligned on x = 0
// (left edge, centre or right edge by `align`) and the block is centred on y = 0.
// `out` is cleared and refilled; its capacity is kept.
void layoutText(const SdfFont& font, std::string_view text, float size, TextAlign align, float wrapWidth,
                std::vector<PlacedGlyph>& out);

}  // namespace engine::gles
