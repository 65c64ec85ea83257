#include "platform/gles/png.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/gles/stb.h"

namespace engine::gles {

bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, std::string* error) {
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        if (error) *error = "no picture to write";
        return false;
    }
    // Only a file this call makes or replaces is removed on failure; never a device such as /dev/full.
    std::error_code ec;
    const auto type = std::filesystem::status(path, ec).type();
    const bool removable = type == std::filesystem::file_type::not_found || type == std::filesystem::file_type::regular;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    // A full disk shows as a short write, perhaps only when the last buffer is flushed.
    struct Sink {
        std::FILE* f;
        int err = 0;
    } sink{f};
    auto write = [](void* ctx, void* data, int size) {
        auto* s = static_cast<Sink*>(ctx);
        if (!s->err && std::fwrite(data, 1, static_cast<std::size_t>(size), s->f) != static_cast<std::size_t>(size))
            s->err = errno ? errno : EIO;
    };
    errno = 0;
    const int encoded = stbi_write_png_to_func(write, &sink, width, height, 4, rgba.data(), width * 4);
    if (!sink.err && std::fflush(f) != 0) sink.err = errno ? errno : EIO;
    if (std::fclose(f) != 0 && !sink.err) sink.err = errno ? errno : EIO;
    if (!encoded || sink.err) {
        if (error) *error = "cannot write " + path + (sink.err ? std::string(": ") + std::strerror(sink.err) : std::string());
        if (removable) std::remove(path.c_str());  // no half picture left behind
        return false;
    }
    return true;
}

}  // namespace engine::gles
