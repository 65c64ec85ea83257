/*
 * Turns a TrueType font into distance-field glyphs with metrics in em, and lays strings out as
 * placed quads. Loading fills the glyph list, two lookup tables from codepoint to glyph index, and
 * a kerning table; layoutText then decodes UTF-8, reads these tables and moves a pen along the
 * lines. A font must be loaded before its glyphs are asked for, and placed glyphs point into the
 * font's own list, so they last only until it is loaded again or changed.
 */
#include "platform/gles/font.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/gles/stb.h"

namespace engine::gles {

namespace {

// What the game's texts use beyond ASCII and Latin-1: dashes, quotes, bullets, ellipsis,
// euro, arrows, star, heart, trade mark.
constexpr uint32_t kExtraCodepoints[] = {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC,
                                         0x2122, 0x2190, 0x2191, 0x2192, 0x2193, 0x2605, 0x2665};

// 95 characters a side, so the pair table takes 9025 bytes.
constexpr int kKernFirst = 32, kKernLast = 126, kKernSpan = kKernLast - kKernFirst + 1;
// One signed byte a pair reaches about 0.124 em either way.
constexpr float kKernUnit = 1.0f / 1024.0f;  // em per stored step

}  // namespace

// The caller must ensure i < s.size(). At least one byte is consumed on every call, so a loop over
// the text ends even on malformed input.
uint32_t nextCodepoint(std::string_view s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i++);
    if (c < 0x80) return c;
    // The lead byte tells how many bytes follow; -1 marks a continuation byte with no lead.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0 || c >= 0xF8) return 0xFFFD;
    // Keeps the payload bits of the lead byte. For E2 80 94 that is 2, and two steps of six bits
    // give 0x2014.
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so a character after a cut-off sequence is still
        // read.
        if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (byte(i++) & 0x3F);
    }
    return cp;
}

std::vector<std::string> SdfFont::searchPaths() {
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    std::error_code ec;
    // When the link cannot be read, only the system path is offered.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        out.push_back((exe.parent_path() / "fonts" / "DejaVuSans-Bold.ttf").string());
        out.push_back((exe.parent_path().parent_path() / "fonts" / "DejaVuSans-Bold.ttf").string());
        // An installed game: <prefix>/bin/vorsilt and <prefix>/share/vorsilt/fonts.
        out.push_back((exe.parent_path().parent_path() / "share" / "vorsilt" / "fonts" / "DejaVuSans-Bold.ttf").string());
    }
    out.push_back("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    return out;
}

bool SdfFont::loadFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // loadMemory sets the reason on every failing path, so the path can be put in front of it
    // here.
    if (!loadMemory(std::move(bytes), error)) {
        if (error) *error = path + ": " + *error;
        return false;
    }
    return true;
}

bool SdfFont::loadMemory(std::vector<uint8_t> ttf, std::string* error) {
    // Emptied first, so loaded() is false after any failure, even if another font was loaded
    // before.
    glyphs_.clear();
    // The bytes move into the member before stb sees them, because the font info keeps pointing
    // into them.
    ttf_ = std::move(ttf);
    stbtt_fontinfo info;
    // The size test comes first because a TrueType header is 12 bytes and stb is not told the
    // length.
    int offset = ttf_.size() >= 12 ? stbtt_GetFontOffsetForIndex(ttf_.data(), 0) : -1;
    if (offset < 0 || !stbtt_InitFont(&info, ttf_.data(), offset)) {
        if (error) *error = "not a TrueType font";
        ttf_.clear();
        return false;
    }
    const float px = static_cast<float>(kPixelHeight);
    // This scale makes ascent minus descent equal to px, so scale / px turns font units into em.
    // With 1900 and -500 units the ascent is 1900 / 2400, about 0.79 em.
    const float scale = stbtt_ScaleForPixelHeight(&info, px);
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
    ascent_ = static_cast<float>(asc) * scale / px;
    lineAdvance_ = static_cast<float>(asc - desc + gap) * scale / px;

    std::vector<uint32_t> codes;
    for (uint32_t c = 32; c <= 126; ++c) codes.push_back(c);
    for (uint32_t c = 160; c <= 255; ++c) codes.push_back(c);
    // Appended last and in ascending order: glyph() searches the codes from 256 up by halving, so
    // they have to stay sorted.
    codes.insert(codes.end(), std::begin(kExtraCodepoints), std::end(kExtraCodepoints));

    direct_.assign(256, -1);
    extraCodes_.clear();
    extraIndex_.clear();
    for (uint32_t cp : codes) {
        int index = stbtt_FindGlyphIndex(&info, static_cast<int>(cp));
        // Index 0 is the font's missing-glyph box. A space is kept regardless, since the layout
        // needs its advance.
        if (index == 0 && cp != ' ') continue;  // the font has no such glyph
        Glyph g;
        g.codepoint = cp;
        int adv = 0, lsb = 0;
        stbtt_GetGlyphHMetrics(&info, index, &adv, &lsb);
        g.advance = static_cast<float>(adv) * scale / px;
        int w = 0, h = 0, xoff = 0, yoff = 0;
        unsigned char* field = stbtt_GetGlyphSDF(&info, scale, index, kPadding, kOnEdge, kPerPixel, &w, &h, &xoff, &yoff);
        // stb returns no field for a glyph without an outline, such as a space; its sizes then
        // stay 0.
        if (field && w > 0 && h > 0) {
            g.fieldWidth = w;
            g.fieldHeight = h;
            g.field.assign(field, field + static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
            g.x0 = static_cast<float>(xoff) / px;
            g.x1 = static_cast<float>(xoff + w) / px;
            // stb measures y downwards from the baseline, hence the signs. With yoff -45 and
            // height 55, the quad runs from 45/48 down to -10/48 em, padding included.
            g.y1 = static_cast<float>(-yoff) / px;
            g.y0 = static_cast<float>(-yoff - h) / px;
        }
        if (field) stbtt_FreeSDF(field, nullptr);
        int at = static_cast<int>(glyphs_.size());
        if (cp < 256) {
            direct_[cp] = at;
        } else {
            extraCodes_.push_back(cp);
            extraIndex_.push_back(at);
        }
        glyphs_.push_back(std::move(g));
    }
    // glyph() falls back to this index for any codepoint it lacks, so a font without '?' is
    // refused.
    replacement_ = direct_['?'];
    if (glyphs_.empty() || replacement_ < 0) {
        if (error) *error = "the font has no basic Latin glyphs";
        glyphs_.clear();
        return false;
    }

    kern_.assign(static_cast<std::size_t>(kKernSpan * kKernSpan), 0);
    for (int a = 0; a < kKernSpan; ++a)
        for (int b = 0; b < kKernSpan; ++b) {
            int k = stbtt_GetCodepointKernAdvance(&info, a + kKernFirst, b + kKernFirst);
            if (k == 0) continue;
            float em = static_cast<float>(k) * scale / px;
            // Rows are the left character, columns the right, as kerning() reads them. The clamp
            // keeps an extreme pair from overflowing the byte.
            kern_[static_cast<std::size_t>(a * kKernSpan + b)] =
                static_cast<int8_t>(std::clamp(em / kKernUnit, -127.0f, 127.0f));
        }
    return true;
}

// Null only when no font is loaded; layoutText checks that once and then uses the result
// unchecked.
const Glyph* SdfFont::glyph(uint32_t cp) const {
    if (glyphs_.empty()) return nullptr;
    int at = -1;
    if (cp < 256) {
        at = direct_[cp];
    } else {
        auto it = std::lower_bound(extraCodes_.begin(), extraCodes_.end(), cp);
        if (it != extraCodes_.end() && *it == cp) at = extraIndex_[static_cast<std::size_t>(it - extraCodes_.begin())];
    }
    return &glyphs_[static_cast<std::size_t>(at >= 0 ? at : replacement_)];
}

float SdfFont::kerning(uint32_t left, uint32_t right) const {
    // Pairs outside printable ASCII have no entry and kern by 0.
    if (left < kKernFirst || left > kKernLast || right < kKernFirst || right > kKernLast || kern_.empty()) return 0;
    return static_cast<float>(kern_[(left - kKernFirst) * kKernSpan + (right - kKernFirst)]) * kKernUnit;
}

void layoutText(const SdfFont& font, std::string_view text, float size, TextAlign align, float wrapWidth,
                std::vector<PlacedGlyph>& out) {
    out.clear();
    if (!font.loaded() || text.empty()) return;
    const float lineStep = font.lineAdvance() * size;
    int line = 0;
    std::size_t lineStart = 0;
    float penX = 0, lineRight = 0;
    // The last space of the line: glyphs from breakAt on can move to the next line.
    std::size_t breakAt = 0;
    bool canBreak = false;
    float breakX = 0, rightBeforeBreak = 0;
    uint32_t prev = 0;

    auto finishLine = [&](std::size_t end, float width) {
        float shift = align == TextAlign::Left ? 0.0f : align == TextAlign::Center ? -width * 0.5f : -width;
        for (std::size_t i = lineStart; i < end; ++i) {
            out[i].x0 += shift;
            out[i].x1 += shift;
        }
    };

    for (std::size_t i = 0; i < text.size();) {
        uint32_t cp = nextCodepoint(text, i);
        if (cp == '\r') continue;
        if (cp == '\n') {
            finishLine(out.size(), lineRight);
            ++line;
            lineStart = out.size();
            penX = lineRight = 0;
            canBreak = false;
            prev = 0;
            continue;
        }
        if (cp == '\t') cp = ' ';
        const Glyph* g = font.glyph(cp);
        if (prev) penX += font.kerning(prev, cp) * size;
        prev = cp;
        if (cp == ' ') {
            // The space advances the pen but not lineRight, so spaces at a line's end do not count
            // in its width when it is aligned.
            penX += g->advance * size;
            breakAt = out.size();
            breakX = penX;
            rightBeforeBreak = lineRight;
            canBreak = true;
            continue;
        }
        float right = penX + g->advance * size;
        // Without a space on this line there is nowhere to break, so a long word runs over. A
        // no-break space is not equal to ' ' and gives no chance to break either.
        if (wrapWidth > 0 && right > wrapWidth && canBreak) {
            // Move the word begun after the last space down to a new line.
            finishLine(breakAt, rightBeforeBreak);
            // The start of the word is already placed on the old line, so it shifts left by the
            // pen position after the space. If that was 70, a glyph at 95 lands at 25, one line
            // lower. lineRight needs no correction, as it is set from the shifted right edge
            // below.
            for (std::size_t k = breakAt; k < out.size(); ++k) {
                out[k].x0 -= breakX;
                out[k].x1 -= breakX;
                out[k].y0 -= lineStep;
                out[k].y1 -= lineStep;
            }
            ++line;
            lineStart = breakAt;
            penX -= breakX;
            right -= breakX;
            canBreak = false;
        }
        // Glyphs without a field still move the pen.
        if (g->fieldWidth > 0) {
            float base = -static_cast<float>(line) * lineStep;
            out.push_back({g, penX + g->x0 * size, base + g->y0 * size, penX + g->x1 * size, base + g->y1 * size});
        }
        penX = right;
        lineRight = right;
    }
    finishLine(out.size(), lineRight);

    // Centre the block of lines on the anchor.
    float top = font.ascent() * size;
    // The last line reaches below its baseline by the rest of the em. One line of size 10 with
    // ascent 0.8 spans 8 to -2, so the block moves down by 3.
    float bottom = -static_cast<float>(line) * lineStep - (1.0f - font.ascent()) * size;
    float shift = -(top + bottom) * 0.5f;
    for (auto& p : out) {
        p.y0 += shift;
        p.y1 += shift;
    }
}

}  // namespace engine::gles
