/*
 * Turns a draw list into pixels: the list becomes batches of quads, the batches are drawn from one
 * atlas texture, and an optional full-screen pass applies the effects. init() must succeed first,
 * because it makes the programs, atlas, buffers and batch builder that draw() works from. draw()
 * then picks the destination: framebuffer 0 when no effect is on, otherwise an off-screen target
 * that postPass() brings to framebuffer 0. Sprites and glyphs have separate vertex streams but
 * share one index buffer, whose contents ensureIndices() grows as needed. The current GL context
 * is shared state throughout, so the order of binds matters in nearly every method.
 */
#include "platform/gles/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "platform/gles/baked_art.h"
#include "platform/log.h"

namespace engine::gles {

namespace {

// Attribute locations shared by every batch shader. Tints are the same on the four corners
// of a quad, so they are flat: nothing to interpolate per pixel.
enum : GLuint { kPos = 0, kUv = 1, kColor = 2, kOutline = 3, kParams = 4 };

// The batch shaders are one vertex and one fragment source, cut down by what each needs:
// TINT (the quad's colour) and OUTLINE (texts).
const char* kBatchVs = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
out vec2 vUv;
#ifdef TINT
layout(location = 2) in vec4 aColor;
flat out vec4 vColor;
#endif
#ifdef OUTLINE
layout(location = 3) in vec4 aOutline;
layout(location = 4) in vec4 aParams;
flat out vec4 vOutline;
flat out float vOutlineWidth;
#endif
void main() {
    vUv = aUv;
#ifdef TINT
    vColor = aColor;
#endif
#ifdef OUTLINE
    vOutline = aOutline;
    vOutlineWidth = aParams.x;
#endif
    gl_Position = vec4(aPos, 0.0, 1.0);
}
)";

// Only the top of a fragment shader: makePrograms() appends a main from kBatchShaders. The inputs
// must match the outputs of kBatchVs under the same defines, or the program does not link.
const char* kBatchFsHead = R"(
precision mediump float;
uniform sampler2D uAtlas;
in vec2 vUv;
#ifdef TINT
flat in vec4 vColor;
#endif
#ifdef OUTLINE
uniform float uEdge;
flat in vec4 vOutline;
flat in float vOutlineWidth;
#endif
out vec4 frag;
)";

// The defines go into both stages so that their interfaces agree; the main goes into the fragment
// stage only.
struct BatchShader {
    const char* defines;
    const char* main;
};
// In the order of Shader, then the plain one.
const BatchShader kBatchShaders[4] = {
    {"#define TINT\n", "void main() { frag = texture(uAtlas, vUv) * vColor; }\n"},
    // The sprite's shape in its tint alone (drop shadows).
    {"#define TINT\n", "void main() { frag = texture(uAtlas, vUv).a * vColor; }\n"},
    // Glyph fields: the fill above the edge value, the outline down to edge - width; the
    // screen-space rate of change of the field sets the anti-aliasing band.
    {"#define TINT\n#define OUTLINE\n", R"(void main() {
    float d = texture(uAtlas, vUv).a;
    float w = max(fwidth(d) * 0.7, 0.5 / 255.0);
    float fill = smoothstep(uEdge - w, uEdge + w, d);
    float outer = smoothstep(uEdge - vOutlineWidth - w, uEdge - vOutlineWidth + w, d);
    frag = mix(vOutline, vColor, fill) * outer;
}
)"},
    // Runs of untinted sprites skip the multiply; a software rasteriser then takes its
    // fastest path (a plain textured copy).
    {"", "void main() { frag = texture(uAtlas, vUv); }\n"},
};

// One triangle that covers the screen; no buffers needed.
const char* kPostVs = R"(#version 300 es
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// postProgram() puts the version line and defines in front. The order of the blocks matters:
// fringes come first because they resample the scene, and grain comes last so that grading and
// vignette do not alter it. Vignette example: intensity 0.5 at aspect 2 gives v = (1.5, 0.75) in a
// corner, whose squared length is above 1, so keep is 0 and the corner is fully multiplied by the
// vignette colour.
const char* kPostFsBody = R"(
precision highp float;
uniform sampler2D uScene;
uniform vec2 uTexel;
uniform float uExposure, uContrast, uSaturation;
uniform mat3 uHue;
uniform vec3 uFilter;
uniform vec2 uVignette;      // intensity, smoothness
uniform vec3 uVignetteColor;
uniform float uAspect;
uniform vec3 uGrain;         // intensity, size in pixels, time
uniform float uChroma;
in vec2 vUv;
out vec4 frag;

float hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

void main() {
    vec3 c;
#ifdef CHROMA
    // Colour fringes grow towards the edges: red pulled in, blue pushed out.
    vec2 d = vUv - 0.5;
    vec2 off = d * dot(d, d) * uChroma * 0.25 + d * uChroma * 0.01;
    c.r = texture(uScene, vUv - off).r;
    c.g = texture(uScene, vUv).g;
    c.b = texture(uScene, vUv + off).b;
#else
    c = texture(uScene, vUv).rgb;
#endif
#ifdef GRADING
    c *= uExposure;
    c = (c - 0.5) * uContrast + 0.5;
    c = clamp(uHue * c, 0.0, 1.0);
    float l = dot(c, vec3(0.2126, 0.7152, 0.0722));
    c = mix(vec3(l), c, uSaturation) * uFilter;
    c = clamp(c, 0.0, 1.0);
#endif
#ifdef VIGNETTE
    vec2 v = abs(vUv - 0.5) * uVignette.x * 3.0;
    v.x *= uAspect;
    float keep = pow(clamp(1.0 - dot(v, v), 0.0, 1.0), uVignette.y * 5.0);
    c *= mix(uVignetteColor, vec3(1.0), keep);
#endif
#ifdef GRAIN
    vec2 cell = floor(gl_FragCoord.xy / uGrain.y);
    float n = hash(cell + fract(uGrain.z * 0.618) * 1000.0) - 0.5;
    float lum = dot(c, vec3(0.2126, 0.7152, 0.0722));
    c += n * uGrain.x * 0.35 * (1.0 - lum * 0.5);
    c = clamp(c, 0.0, 1.0);
#endif
    frag = vec4(c, 1.0);
}
)";

// Bilinear, no mipmaps, no wrapping: what the atlas and the effects target both want.
void linearClamped() {
    // GL's default minifying filter expects mipmaps; with level 0 alone the texture would be
    // incomplete and could not be sampled properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamping matters to the colour fringes, whose shifted lookups can fall outside 0..1: they
    // repeat the border pixel instead of fetching from the opposite side.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace

// Each strength is scaled from its neutral value by the weight, so a volume fades in smoothly.
// Grading follows its enabled flag alone; the other effects also need an intensity above zero.
PostSettings PostSettings::from(const EffectsProfile* profile, float weight, float time) {
    PostSettings s;
    s.time = time;
    weight = std::clamp(weight, 0.0f, 1.0f);
    if (!profile || weight <= 0) return s;
    const auto& g = profile->colorGrading;
    if (g.enabled) {
        s.grading = true;
        // The weight scales the exponent, not the multiplier: a postExposure of 1 at weight 0.5
        // gives 2^0.5, about 1.41.
        s.exposure = std::exp2(g.postExposure * weight);
        // Contrast and saturation run from -100 to 100 around a neutral 0: 50 at weight 0.5
        // becomes 1.25, and -100 at full weight becomes 0, which is flat mid grey for contrast and
        // greyscale for saturation.
        s.contrast = std::max(0.0f, 1.0f + std::clamp(g.contrast, -100.0f, 100.0f) / 100.0f * weight);
        s.saturation = std::max(0.0f, 1.0f + std::clamp(g.saturation, -100.0f, 100.0f) / 100.0f * weight);
        float a = std::clamp(g.hueShift, -180.0f, 180.0f) * weight * kDeg2Rad;
        // Each row of the matrix sums to c + 3k = 1, so greys keep their value. At 120 degrees c
        // is -0.5 and k and q are both 0.5, so the first column is (0, 1, 0) and pure red turns
        // into pure green.
        float c = std::cos(a), sn = std::sin(a), k = (1.0f - c) / 3.0f, q = std::sqrt(1.0f / 3.0f) * sn;
        // Rotation about the grey axis; columns for GL.
        float m[9] = {c + k, k + q, k - q, k - q, c + k, k + q, k + q, k - q, c + k};
        std::copy(std::begin(m), std::end(m), s.hue);
        s.filter = lerp(Color{1, 1, 1, 1}, g.colorFilter, weight);
    }
    const auto& v = profile->vignette;
    if (v.enabled && v.intensity > 0) {
        s.vignette = true;
        // Only the intensity takes the weight. As it nears zero the shader's keep factor nears 1,
        // so smoothness and colour fade out with it.
        s.vignetteIntensity = std::clamp(v.intensity, 0.0f, 1.0f) * weight;
        // The lower bound keeps the shader's exponent above zero; pow(0, 0) is undefined in GLSL
        // and would be reached in the corners.
        s.vignetteSmoothness = std::clamp(v.smoothness, 0.01f, 1.0f);
        s.vignetteColor = v.color;
    }
    const auto& gr = profile->grain;
    if (gr.enabled && gr.intensity > 0) {
        s.grain = true;
        s.grainIntensity = std::clamp(gr.intensity, 0.0f, 1.0f) * weight;
        // The shader divides pixel coordinates by this size, so it must stay above zero.
        s.grainSize = std::clamp(gr.size, 0.3f, 3.0f);
    }
    const auto& ca = profile->chromaticAberration;
    if (ca.enabled && ca.intensity > 0) {
        s.chroma = true;
        s.chromaIntensity = std::clamp(ca.intensity, 0.0f, 1.0f) * weight;
    }
    return s;
}

Renderer::Renderer() = default;

// Each name is tested before it is deleted, so a renderer whose init() never ran makes no GL calls
// here. Names generated as a pair are covered by testing the first.
Renderer::~Renderer() {
    // Names go back to the context that is current: it must be this renderer's.
    for (auto& p : programs_)
        if (p.id) glDeleteProgram(p.id);
    for (auto& p : post_)
        if (p.id) glDeleteProgram(p.id);
    if (texture_) glDeleteTextures(1, &texture_);
    if (targetTexture_) glDeleteTextures(1, &targetTexture_);
    if (target_) glDeleteFramebuffers(1, &target_);
    if (vbo_[0]) glDeleteBuffers(2, vbo_);
    if (ibo_) glDeleteBuffers(1, &ibo_);
    if (vao_[0]) glDeleteVertexArrays(2, vao_);
    if (postVao_) glDeleteVertexArrays(1, &postVao_);
}

// Stops at the first program that does not build and leaves the reason in `error`; those already
// built stay in programs_ for the destructor.
bool Renderer::makePrograms(std::string* error) {
    for (std::size_t i = 0; i < programs_.size(); ++i) {
        // The version directive has to be the very first line of a GLSL ES 3.00 source, so it goes
        // ahead of the defines and of the raw strings, which begin with a line break.
        const std::string head = std::string("#version 300 es\n") + kBatchShaders[i].defines;
        const std::string vs = head + kBatchVs, fs = head + kBatchFsHead + kBatchShaders[i].main;
        Program& p = programs_[i];
        p.id = buildProgram(vs.c_str(), fs.c_str(), error);
        if (!p.id) return false;
        p.atlas = glGetUniformLocation(p.id, "uAtlas");
        p.edge = glGetUniformLocation(p.id, "uEdge");
        // Uniform values stay with their program, so the texture unit and edge are set once here
        // and drawGeometry() only has to switch programs.
        glUseProgram(p.id);
        glUniform1i(p.atlas, 0);
        // Only the glyph shader uses uEdge; in the others the location is -1. The byte value is
        // divided by 255 because the texture is sampled as 0..1.
        if (p.edge >= 0) glUniform1f(p.edge, static_cast<float>(SdfFont::kOnEdge) / 255.0f);
    }
    return true;
}

// The bundled font's fields, packed with the sprites. False when there is no usable font
// (the atlas is still built, without glyphs).
bool Renderer::buildAtlas(const ArtLibrary& art, int maxTexture, std::vector<std::string>& errors) {
    std::string fontError = "no font file found";
    bool fontOk = false;
    for (const std::string& path : SdfFont::searchPaths()) {
        std::string e;
        if (font_.loadFile(path, &e)) {
            fontOk = true;
            break;
        }
        // A path whose error starts with "cannot read" does not replace the message, so a font
        // that was found but rejected is reported in preference to a missing one. With several
        // rejected fonts, the last one's error is kept.
        if (e.rfind("cannot read", 0) != 0) fontError = e;
    }
    if (!fontOk) errors.push_back("renderer: " + fontError + "; texts will not be drawn");
    atlas_.build(art, fontOk ? &font_ : nullptr, maxTexture, errors);
    return fontOk;
}

// Meant to run once per renderer, as it generates GL names without freeing earlier ones. Shaders
// come first, so a failure there returns before any atlas work.
bool Renderer::init(const ArtLibrary& art, std::vector<std::string>& errors, const std::vector<uint8_t>* baked) {
    std::string error;
    if (!makePrograms(&error)) {
        errors.push_back("renderer: " + error);
        return false;
    }

    // 2048 is the least that ES 3.0 guarantees, and it stands if the query writes nothing. The cap
    // holds a device that reports 16384 to 4096.
    GLint maxTexture = 2048;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    maxTexture = std::min(maxTexture, 4096);
    bool fontOk = false, fromBake = false;
    if (baked) {
        std::string why;
        if (!BakedArt::read(*baked, BakedArt::artKey(art), atlas_, font_, &why)) {
            errors.push_back("renderer: " + why + "; the atlas is built now");
        } else if (std::max(atlas_.width(), atlas_.height()) > maxTexture) {
            errors.push_back("renderer: the baked atlas is larger than this device's textures; the atlas is built now");
            // The successful read has already filled both objects, so they are reset before
            // buildAtlas() fills them again.
            atlas_ = {};
            font_ = {};
        } else {
            fontOk = fromBake = true;
        }
    }
    // fontOk is true here only when the bake was accepted. Afterwards it may still be false, which
    // means an atlas without glyphs and not a failed start.
    if (!fontOk) fontOk = buildAtlas(art, maxTexture, errors);

    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, atlas_.width(), atlas_.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 atlas_.pixels().data());
    linearClamped();
    // glTexImage2D has taken its copy by the time it returns, so the pixels in main memory are no
    // longer needed.
    atlas_.releasePixels();

    glGenBuffers(1, &ibo_);
    glGenBuffers(2, vbo_);
    glGenVertexArrays(2, vao_);
    // Integer attributes are normalised: a colour byte of 255 reaches the shader as 1.0, as does a
    // 16-bit texture coordinate of 65535. glVertexAttribPointer records the array buffer bound at
    // that moment, so bindQuads() must come first.
    auto attribute = [](GLuint location, GLint count, GLenum type, GLsizei stride, std::size_t offset) {
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, count, type, type == GL_FLOAT ? GL_FALSE : GL_TRUE, stride,
                              reinterpret_cast<const void*>(offset));
    };
    // A vertex array of its own buffer, drawn through the shared quad indices.
    auto bindQuads = [this](int i) {
        // The vertex array is bound before the index buffer because the element buffer binding is
        // stored in it; in the other order this array would have no indices.
        glBindVertexArray(vao_[i]);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_[i]);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    };
    // Sprites: 20 bytes a corner.
    bindQuads(0);
    attribute(kPos, 2, GL_FLOAT, sizeof(SpriteVertex), offsetof(SpriteVertex, x));
    attribute(kUv, 2, GL_FLOAT, sizeof(SpriteVertex), offsetof(SpriteVertex, u));
    attribute(kColor, 4, GL_UNSIGNED_BYTE, sizeof(SpriteVertex), offsetof(SpriteVertex, color));
    // Allocates the shared index buffer while a vertex array that refers to it is bound. 1024
    // quads take 6144 indices, or 24576 bytes.
    ensureIndices(1024);
    // Glyphs: 24 bytes a corner.
    bindQuads(1);
    attribute(kPos, 2, GL_FLOAT, sizeof(TextVertex), offsetof(TextVertex, x));
    attribute(kUv, 2, GL_UNSIGNED_SHORT, sizeof(TextVertex), offsetof(TextVertex, u));
    attribute(kColor, 4, GL_UNSIGNED_BYTE, sizeof(TextVertex), offsetof(TextVertex, color));
    attribute(kOutline, 4, GL_UNSIGNED_BYTE, sizeof(TextVertex), offsetof(TextVertex, outline));
    // The shader reads only the first of the four bytes, as the outline width on the field's 0..1
    // scale: a byte of 51 is a width of 0.2.
    attribute(kParams, 4, GL_UNSIGNED_BYTE, sizeof(TextVertex), offsetof(TextVertex, params));
    glBindVertexArray(0);
    // The effects triangle gets its corners from gl_VertexID, so this vertex array stays without
    // attributes.
    glGenVertexArrays(1, &postVao_);

    // draw() does nothing until this exists. Without a usable font the builder gets a null
    // pointer.
    builder_ = std::make_unique<BatchBuilder>(atlas_, fontOk ? &font_ : nullptr);

    char line[256];
    std::snprintf(line, sizeof line, "renderer: %s, %s; atlas %d x %d with %zu sprites%s%s",
                  reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                  reinterpret_cast<const char*>(glGetString(GL_RENDERER)), atlas_.width(), atlas_.height(),
                  art.size(), fontOk ? " and the font's glyphs" : "", fromBake ? " (baked)" : "");
    logLine(line);
    // GL keeps an error flag until it is read, so this one check covers the set-up calls above,
    // and its result decides whether init() succeeds.
    return checkGlErrors("renderer set-up");
}

// Needs a vertex array bound that holds ibo_ as its element buffer, since the upload goes to
// whatever is bound there. The buffer's name does not change, so both vertex arrays see the new
// contents.
void Renderer::ensureIndices(uint32_t quads) {
    if (quads <= indexQuads_) return;
    // At least doubling keeps a slowly growing scene from uploading again every frame: from 1024,
    // a need of 1500 gives 2048, while a need of 5000 gives exactly 5000.
    uint32_t n = std::max(quads, indexQuads_ * 2);
    std::vector<uint32_t> idx(static_cast<std::size_t>(n) * 6);
    for (uint32_t q = 0; q < n; ++q) {
        uint32_t v = q * 4;
        uint32_t* o = &idx[static_cast<std::size_t>(q) * 6];
        // Two triangles share corners 0 and 2 of the quad: quad 1 becomes 4, 5, 6 and 4, 6, 7.
        // This relies on four vertices per quad, stored in order around its edge.
        o[0] = v;
        o[1] = v + 1;
        o[2] = v + 2;
        o[3] = v;
        o[4] = v + 2;
        o[5] = v + 3;
    }
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(),
                 GL_STATIC_DRAW);
    indexQuads_ = n;
}

// Reallocates the same texture and framebuffer names when the size changes, and returns at once
// when it has not. The caller binds the target itself, because the early return leaves the
// bindings alone.
void Renderer::ensureTarget(int width, int height) {
    if (target_ && width == targetWidth_ && height == targetHeight_) return;
    if (!target_) glGenFramebuffers(1, &target_);
    if (!targetTexture_) glGenTextures(1, &targetTexture_);
    glBindTexture(GL_TEXTURE_2D, targetTexture_);
    // The null pointer reserves storage with undefined contents; draw() clears the target before
    // drawing into it.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    linearClamped();
    glBindFramebuffer(GL_FRAMEBUFFER, target_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, targetTexture_, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) logLine("renderer: the effects target is incomplete");
    targetWidth_ = width;
    targetHeight_ = height;
}

void Renderer::draw(const DrawList& list, const PostSettings& post, int width, int height) {
    // A window with no area is skipped here, which also protects the divisions by width and height
    // in postPass().
    if (!builder_ || width <= 0 || height <= 0) return;
    stats_ = {};
    builder_->build(list, geometry_);
    const bool effects = post.any();
    if (effects) {
        ensureTarget(width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, target_);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    glViewport(0, 0, width, height);
    // A 1280-pixel framebuffer for a 640-pixel screen gives a scale of 2. A list without a screen
    // size falls back to 1 instead of dividing by zero.
    clipScaleX_ = list.screenWidth > 0 ? static_cast<float>(width) / static_cast<float>(list.screenWidth) : 1.0f;
    clipScaleY_ = list.screenHeight > 0 ? static_cast<float>(height) / static_cast<float>(list.screenHeight) : 1.0f;
    // glClear obeys the scissor box, so a box left on would keep part of the old frame. It also
    // gives applyClip() a known starting state.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glClearColor(list.background.r, list.background.g, list.background.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    drawGeometry();
    if (effects) postPass(post, width, height);
    // Asking for errors waits until the GPU has caught up (on the web a round trip to the
    // browser's GPU process): the first frame and one a second report a broken state.
    if (framesDrawn_++ % 60 == 0) checkGlErrors("frame");
}

// Uploads both streams once, then walks the batches in list order, which keeps later quads on top
// of earlier ones. Program and vertex array are switched only when they differ from the last
// batch's.
void Renderer::drawGeometry() {
    const uint32_t spriteQuads = geometry_.spriteQuads(), textQuads = geometry_.textQuads();
    if (spriteQuads + textQuads == 0) return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // premultiplied colours throughout
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // Indices are shared by both streams (bound in each vertex array).
    glBindVertexArray(vao_[0]);
    // Must follow the vertex array bind above. The larger count is enough, not the sum, because
    // each stream numbers its quads from 0: 3000 sprites and 200 glyphs need 3000.
    ensureIndices(std::max(spriteQuads, textQuads));
    if (spriteQuads) {
        glBindBuffer(GL_ARRAY_BUFFER, vbo_[0]);
        // Specifying the whole store anew each frame lets the driver hand out fresh memory instead
        // of waiting for draws that still read the old one.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(geometry_.sprites.size() * sizeof(SpriteVertex)),
                     geometry_.sprites.data(), GL_STREAM_DRAW);
    }
    if (textQuads) {
        glBindBuffer(GL_ARRAY_BUFFER, vbo_[1]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(geometry_.texts.size() * sizeof(TextVertex)),
                     geometry_.texts.data(), GL_STREAM_DRAW);
    }
    // Program 0 matches no built program, so the first batch always sets its own; vao starts as
    // the array already bound above.
    GLuint program = 0, vao = vao_[0];
    bool scissorOn = false;
    for (const Batch& b : geometry_.batches) {
        applyClip(b, scissorOn);
        const bool plain = b.shader == Shader::Sprite && !b.tinted;
        // The shader's enum value is used directly as an index, so its order must match
        // kBatchShaders, with the plain program last.
        const Program& p = programs_[plain ? kPlainProgram : static_cast<std::size_t>(b.shader)];
        if (p.id != program) {
            glUseProgram(p.id);
            program = p.id;
        }
        GLuint wanted = b.shader == Shader::Text ? vao_[1] : vao_[0];
        if (wanted != vao) {
            glBindVertexArray(wanted);
            vao = wanted;
        }
        // The last argument is a byte offset into the index buffer: a batch starting at quad 10
        // begins at 10 * 6 * 4 = 240.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.quadCount * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<std::size_t>(b.firstQuad) * 6 * sizeof(uint32_t)));
        ++stats_.drawCalls;
    }
    if (scissorOn) glDisable(GL_SCISSOR_TEST);  // the effects pass covers the whole frame
    stats_.quads = static_cast<int>(spriteQuads + textQuads);
    glBindVertexArray(0);
}

// scissorOn mirrors GL's own scissor state across batches, so the test is switched only on a
// change. The caller must pass in the same variable each time and disable the test at the end if
// it is still on.
void Renderer::applyClip(const Batch& b, bool& scissorOn) const {
    if (!b.clipped) {
        if (scissorOn) glDisable(GL_SCISSOR_TEST);
        scissorOn = false;
        return;
    }
    if (!scissorOn) glEnable(GL_SCISSOR_TEST);
    scissorOn = true;
    // Whole pixels that cover the clip: a box that ends mid-pixel still shows that pixel.
    const float x0 = std::floor(b.clip.x * clipScaleX_), y0 = std::floor(b.clip.y * clipScaleY_);
    // With a scale of 1.5, a clip at x = 3 and 5 wide covers 4.5 to 12, so the box runs from pixel
    // 4 to 12 and is 8 wide.
    const float x1 = std::ceil((b.clip.x + b.clip.width) * clipScaleX_);
    const float y1 = std::ceil((b.clip.y + b.clip.height) * clipScaleY_);
    // glScissor rejects a negative size and would leave the previous box in force, so an inverted
    // clip becomes an empty box that hides its batch. The y value is passed unflipped, counting up
    // from the bottom as GL does.
    glScissor(static_cast<GLint>(x0), static_cast<GLint>(y0), static_cast<GLsizei>(std::max(x1 - x0, 0.0f)),
              static_cast<GLsizei>(std::max(y1 - y0, 0.0f)));
}

// Builds a program the first time its combination of effects is asked for and keeps it in post_.
// The key has one bit per effect: grading with grain is 1 + 4 = 5.
Renderer::PostProgram* Renderer::postProgram(const PostSettings& s) {
    const int key = (s.grading ? 1 : 0) | (s.vignette ? 2 : 0) | (s.grain ? 4 : 0) | (s.chroma ? 8 : 0);
    PostProgram& p = post_[static_cast<std::size_t>(key)];
    if (p.id) return &p;
    // A failed combination is remembered, so it is neither compiled nor logged again on every
    // frame.
    if (postFailed_[static_cast<std::size_t>(key)]) return nullptr;
    std::string fs = "#version 300 es\n";
    if (s.grading) fs += "#define GRADING\n";
    if (s.vignette) fs += "#define VIGNETTE\n";
    if (s.grain) fs += "#define GRAIN\n";
    if (s.chroma) fs += "#define CHROMA\n";
    fs += kPostFsBody;
    std::string error;
    p.id = buildProgram(kPostVs, fs.c_str(), &error);
    if (!p.id) {
        postFailed_[static_cast<std::size_t>(key)] = true;
        logLine("renderer: the effects pass does not build (" + error + "); effects are off");
        return nullptr;
    }
    // A uniform that the chosen defines leave unused has location -1, which glUniform calls
    // ignore. That is why postPass() can set them all without asking which effects are on.
    p.scene = glGetUniformLocation(p.id, "uScene");
    p.texel = glGetUniformLocation(p.id, "uTexel");
    p.exposure = glGetUniformLocation(p.id, "uExposure");
    p.contrast = glGetUniformLocation(p.id, "uContrast");
    p.saturation = glGetUniformLocation(p.id, "uSaturation");
    p.hue = glGetUniformLocation(p.id, "uHue");
    p.filter = glGetUniformLocation(p.id, "uFilter");
    p.vignette = glGetUniformLocation(p.id, "uVignette");
    p.vignetteColor = glGetUniformLocation(p.id, "uVignetteColor");
    p.aspect = glGetUniformLocation(p.id, "uAspect");
    p.grain = glGetUniformLocation(p.id, "uGrain");
    p.chroma = glGetUniformLocation(p.id, "uChroma");
    return &p;
}

void Renderer::postPass(const PostSettings& s, int width, int height) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    // The pass replaces each pixel outright; drawGeometry() turns blending on again when it next
    // has quads.
    glDisable(GL_BLEND);
    PostProgram* p = postProgram(s);
    if (!p) {
        // No effects shader: show the frame as drawn.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target_);
        // Source and destination have the same size, so nearest sampling is an exact copy. The
        // scissor test must be off by now, because it would crop the blit as well.
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        return;
    }
    glUseProgram(p->id);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, targetTexture_);
    glUniform1i(p->scene, 0);
    glUniform2f(p->texel, 1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
    glUniform1f(p->exposure, s.exposure);
    glUniform1f(p->contrast, s.contrast);
    glUniform1f(p->saturation, s.saturation);
    // No transpose is asked for, since PostSettings::from() already stores the matrix by columns.
    glUniformMatrix3fv(p->hue, 1, GL_FALSE, s.hue);
    glUniform3f(p->filter, s.filter.r, s.filter.g, s.filter.b);
    glUniform2f(p->vignette, s.vignetteIntensity, s.vignetteSmoothness);
    glUniform3f(p->vignetteColor, s.vignetteColor.r, s.vignetteColor.g, s.vignetteColor.b);
    glUniform1f(p->aspect, static_cast<float>(width) / static_cast<float>(height));
    glUniform3f(p->grain, s.grainIntensity, s.grainSize, s.time);
    glUniform1f(p->chroma, s.chromaIntensity);
    glBindVertexArray(postVao_);
    // The three vertices land at (-1, -1), (3, -1) and (-1, 3), a triangle whose clipped part is
    // exactly the screen, with vUv running from 0 to 1 across it.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    ++stats_.drawCalls;
}

// Must run before the frame is shown, as the back buffer's contents are undefined after a swap. On
// failure `rgba` is left as it was.
bool Renderer::readPixels(int width, int height, std::vector<uint8_t>& rgba) const {
    if (width <= 0 || height <= 0) return false;
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<uint8_t> raw(row * static_cast<std::size_t>(height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // RGBA rows are always a multiple of four bytes, so this alignment adds no padding and the
    // rows match `row`.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    if (!checkGlErrors("reading the frame")) return false;
    // GL rows run bottom-up; pictures top-down.
    rgba.resize(raw.size());
    // In a picture 3 rows high, output row 0 comes from GL's row 2 and output row 2 from GL's row
    // 0.
    for (int y = 0; y < height; ++y)
        std::copy_n(&raw[static_cast<std::size_t>(height - 1 - y) * row], row, &rgba[static_cast<std::size_t>(y) * row]);
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return true;
}

}  // namespace engine::gles
