#pragma once
// The atlas and the font's tables made ahead of time, as bytes. Rasterising the sprites
// and the glyph fields is most of a start-up's work; each build does it once when it is
// built (tools/bake_art.cpp, into <build>/baked/art.bin), and the page and `vorsilt play`
// load the result as it is.
//
// A bake records the key of the art it was made from (`artKey`): a game whose art differs
// from its bake's is told so and builds the atlas itself. Nothing in a damaged bake is
// trusted: every count, index and rectangle is checked before it is used.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/art.h"
#include "platform/gles/atlas.h"
#include "platform/gles/font.h"

namespace engine::gles {

struct BakedArt {
    // Changes with anything in `art` that the atlas is made from.
    static uint64_t artKey(const ArtLibrary& art);

    // A built atlas (pixels not yet released) and the font whose glyphs it holds.
    static std::vector<uint8_t> write(const Atlas& atlas, const SdfFont& font, uint64_t key);

    // Fills `atlas` (pixels included) and `font` from a bake of the art with `key`. On any
    // problem both are left as they were and `error` says what is wrong.
    static bool read(const std::vector<uint8_t>& bytes, uint64_t key, Atlas& atlas, SdfFont& font,
                     std::string* error);

    // Where the desktop game finds its bake: beside the program (a build folder) or, for an
    // installed game (<prefix>/bin/vorsilt), in <prefix>/share/vorsilt/baked.
    static std::vector<std::string> searchPaths();
    // The bytes of the first of `paths` that can be read, for Renderer::init. None: empty,
    // and `errors` says so (the renderer then builds the atlas itself).
    static std::vector<uint8_t> load(const std::vector<std::string>& paths, std::vector<std::string>& errors);
};

}  // namespace engine::gles
