// The code of the stb libraries the renderer uses: glyph rasterising and PNG writing.
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "platform/gles/stb.h"
