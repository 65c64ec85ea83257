// Part of each build, not of the game: makes the atlas and the font's glyph fields once,
// when the game is built, so that the page and `vorsilt play` load them instead of
// rasterising at start-up (gles/baked_art.h). Compiled by the same compiler as the game that
// loads the bake (for the page, run by node), so the bytes are those it would have made.
//   [node] vorsilt_bake_art[.js] <content/art folder> <font.ttf> <out file>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/art.h"
#include "platform/gles/atlas.h"
#include "platform/gles/baked_art.h"
#include "platform/gles/font.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: vorsilt_bake_art <art folder> <font.ttf> <out file>\n");
        return 2;
    }
    using namespace engine;
    std::vector<std::string> errors;
    ArtLibrary art;
    art.loadDirectory(argv[1], errors);
    gles::SdfFont font;
    std::string why;
    if (!font.loadFile(argv[2], &why)) errors.push_back(why);
    gles::Atlas atlas;
    // The largest atlas any device takes (Renderer::init); one that cannot take it builds its own.
    if (errors.empty()) atlas.build(art, &font, 4096, errors, 1);
    if (!errors.empty()) {
        for (const std::string& e : errors) std::fprintf(stderr, "bake_art: %s\n", e.c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes = gles::BakedArt::write(atlas, font, gles::BakedArt::artKey(art));
    std::FILE* out = std::fopen(argv[3], "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "bake_art: cannot write %s\n", argv[3]);
        return 1;
    }
    std::printf("bake_art: %s: atlas %d x %d, %zu sprites, %zu glyphs\n", argv[3], atlas.width(), atlas.height(),
                art.size(), font.glyphs().size());
    return 0;
}
