#pragma once
// Pictures out of the renderer: the frame as a PNG file.
#include <cstdint>
#include <string>
#include <vector>

namespace engine::gles {

// Writes RGBA rows (top-down) as a PNG; false with a reason when the file cannot be made.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, std::string* error);

}  // namespace engine::gles
