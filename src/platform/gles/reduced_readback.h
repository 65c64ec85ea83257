#pragma once
// A small copy of the frame just drawn, averaged down on the GPU and read back: cheap
// enough to take every frame (the flash report reads one per frame). The default
// framebuffer is copied into a mipmapped texture, the chain is built, and the first
// level still `minWidth` wide is read. ES 3.0 calls only.
#include <cstdint>
#include <vector>

#include "platform/gles/gl.h"

namespace engine::gles {

class ReducedReadback {
public:
    ReducedReadback() = default;
    ~ReducedReadback();  // with its context still current
    ReducedReadback(const ReducedReadback&) = delete;
    ReducedReadback& operator=(const ReducedReadback&) = delete;

    // Reads the default framebuffer (`width` x `height`) as RGBA rows, bottom-up, at the
    // smallest halving that is still `minWidth` pixels wide (or the full size when it is
    // narrower). Leaves framebuffer 0 bound. False when GL refuses.
    bool read(int width, int height, int minWidth, std::vector<uint8_t>& rgba, int& outWidth, int& outHeight);

private:
    void release();
    GLuint texture_ = 0, copy_ = 0, level_ = 0;  // texture, its level-0 and read framebuffers
    int width_ = 0, height_ = 0, levels_ = 0;
};

}  // namespace engine::gles
