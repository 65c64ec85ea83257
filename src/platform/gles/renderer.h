#pragma once
// The OpenGL ES 3.0 renderer: draws a draw list from the one atlas in as few draws as the
// shaders allow, then, when an effects profile is in force, runs the frame through one
// full-screen pass (colour grading, vignette, grain, chromatic aberration).
//
//   Renderer r;
//   r.init(ArtLibrary::shared(), errors);   // a current ES 3 context is needed
//   r.draw(list, &post, width, height);    // each frame
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/art.h"
#include "platform/effects.h"
#include "platform/gles/atlas.h"
#include "platform/gles/batch.h"
#include "platform/gles/font.h"
#include "platform/gles/gl.h"
#include "platform/render_model.h"

namespace engine::gles {

// The full-screen pass as the shader sees it: a profile blended by its volume's weight.
struct PostSettings {
    bool grading = false, vignette = false, grain = false, chroma = false;
    float exposure = 1;    // multiplier
    float contrast = 1;    // multiplier about mid grey
    float saturation = 1;  // multiplier
    float hue[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // rotation about the grey axis, column-major
    Color filter{1, 1, 1, 1};
    float vignetteIntensity = 0, vignetteSmoothness = 0.2f;
    Color vignetteColor{0, 0, 0, 1};
    float grainIntensity = 0, grainSize = 1;
    float chromaIntensity = 0;
    float time = 0;  // seconds, moves the grain

    bool any() const { return grading || vignette || grain || chroma; }
    // Null profile or zero weight: no pass at all.
    static PostSettings from(const EffectsProfile* profile, float weight, float time);
};

class Renderer {
public:
    Renderer();
    ~Renderer();  // with its context still current
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Builds the atlas from `art` and the bundled font, makes the shaders and buffers.
    // Problems with single sprites or the font are listed in `errors` and the renderer
    // still works (without them); false only when it cannot draw at all. `baked`: the
    // atlas and font made ahead of time (baked_art.h), used when they are of this art.
    bool init(const ArtLibrary& art, std::vector<std::string>& errors, const std::vector<uint8_t>* baked = nullptr);

    // Draws into the default framebuffer (`width` x `height` pixels).
    void draw(const DrawList& list, const PostSettings& post, int width, int height);
    // Reads what the default framebuffer holds now: RGBA rows top-down, alpha opaque.
    bool readPixels(int width, int height, std::vector<uint8_t>& rgba) const;

    struct Stats {
        int drawCalls = 0;
        int quads = 0;
    };
    const Stats& stats() const { return stats_; }
    const Atlas& atlas() const { return atlas_; }
    const SdfFont& font() const { return font_; }

private:
    uint32_t framesDrawn_ = 0;
    struct Program {
        GLuint id = 0;
        GLint atlas = -1, edge = -1;
    };
    struct PostProgram {
        GLuint id = 0;
        GLint scene = -1, texel = -1, exposure = -1, contrast = -1, saturation = -1, hue = -1, filter = -1,
              vignette = -1, vignetteColor = -1, aspect = -1, grain = -1, chroma = -1;
    };
    bool makePrograms(std::string* error);
    bool buildAtlas(const ArtLibrary& art, int maxTexture, std::vector<std::string>& errors);
    PostProgram* postProgram(const PostSettings& s);
    void ensureTarget(int width, int height);
    void ensureIndices(uint32_t quads);
    void drawGeometry();
    // A run's clip as a scissor box (screen pixels scaled to the framebuffer's).
    void applyClip(const Batch& b, bool& scissorOn) const;
    void postPass(const PostSettings& s, int width, int height);

    Atlas atlas_;
    SdfFont font_;
    std::unique_ptr<BatchBuilder> builder_;
    FrameGeometry geometry_;
    Stats stats_;

    GLuint texture_ = 0, ibo_ = 0;
    GLuint vao_[2] = {0, 0}, vbo_[2] = {0, 0};  // sprite stream, text stream
    uint32_t indexQuads_ = 0;
    static constexpr std::size_t kPlainProgram = 3;  // after the three of Shader
    std::array<Program, 4> programs_{};
    std::array<PostProgram, 16> post_{};  // by the set of effects switched on
    std::array<bool, 16> postFailed_{};
    GLuint postVao_ = 0;
    GLuint target_ = 0, targetTexture_ = 0;
    int targetWidth_ = 0, targetHeight_ = 0;
    float clipScaleX_ = 1, clipScaleY_ = 1;  // framebuffer pixels per screen pixel
};

}  // namespace engine::gles
