/*
 * Shrinks the frame in framebuffer 0 on the GPU and reads back only the small result. read keeps
 * one texture with a mipmap chain and two framebuffers on it, one for the full-size level and one
 * for the last. They are reused while the frame size stays the same and rebuilt through release
 * when it changes.
 */
#include "platform/gles/reduced_readback.h"

#include <algorithm>

#include "platform/log.h"

namespace engine::gles {

ReducedReadback::~ReducedReadback() { release(); }

void ReducedReadback::release() {
    if (copy_) glDeleteFramebuffers(1, &copy_);
    if (level_) glDeleteFramebuffers(1, &level_);
    if (texture_) glDeleteTextures(1, &texture_);
    // Zeroed names let release run twice, and a zero size matches no size that read accepts, so
    // the next read builds everything anew.
    copy_ = level_ = texture_ = 0;
    width_ = height_ = levels_ = 0;
}

bool ReducedReadback::read(int width, int height, int minWidth, std::vector<uint8_t>& rgba, int& outWidth,
                           int& outHeight) {
    if (width <= 0 || height <= 0) return false;
    // Finds how often the frame can be halved. For 1280 x 720 and a minWidth of 64 the widths are
    // 640, 320, 160 and 80; 40 would be too narrow, so level is 4 and the chain has 5 levels.
    int level = 0;
    while ((width >> (level + 1)) >= std::max(1, minWidth) && (height >> (level + 1)) >= 1) ++level;
    if (width != width_ || height != height_) {
        // Storage from glTexStorage2D cannot be resized, so a new size needs a new texture.
        release();
        width_ = width;
        height_ = height;
        levels_ = level + 1;
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexStorage2D(GL_TEXTURE_2D, levels_, GL_RGBA8, width, height);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels_ - 1);
        glGenFramebuffers(1, &copy_);
        glBindFramebuffer(GL_FRAMEBUFFER, copy_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
        const bool copyOk = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glGenFramebuffers(1, &level_);
        glBindFramebuffer(GL_FRAMEBUFFER, level_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, level);
        const bool levelOk = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!copyOk || !levelOk) {
            logLine("renderer: the reduced frame copy is incomplete");
            release();
            return false;
        }
    }
    // Copy, average down the chain, read the small level.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copy_);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glGenerateMipmap(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Sized by the chain as stored, because level_ is attached to its last level: 1280 x 720 with
    // 5 levels gives 80 x 45.
    outWidth = std::max(1, width >> (levels_ - 1));
    outHeight = std::max(1, height >> (levels_ - 1));
    rgba.resize(static_cast<std::size_t>(outWidth) * static_cast<std::size_t>(outHeight) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, level_);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, outWidth, outHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return checkGlErrors("reading the reduced frame");
}

}  // namespace engine::gles
