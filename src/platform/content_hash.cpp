/*
 * Folds the relative path, byte count and raw bytes of the content files it finds into one 64-bit
 * FNV-1a value, each step seeded with the last. The files are gathered and sorted first, because
 * directory iteration has no fixed order.
 */
#include "platform/content_hash.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/data_reader.h"
#include "platform/hash.h"

namespace engine {

uint64_t contentHash(const std::string& dir) {
    namespace fs = std::filesystem;
    std::vector<std::pair<std::string, fs::path>> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file(ec) && isContentFile(it->path().string())) files.emplace_back(fs::relative(it->path(), dir, ec).generic_string(), it->path());
    std::sort(files.begin(), files.end());
    uint64_t h = fnv1a("vorsilt content");
    for (const auto& [rel, path] : files) {
        h = fnv1a(rel, h);
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string bytes = ss.str();
        // The size marks where path ends and bytes begin: 12 bytes add ":12:".
        const std::string size = ":" + std::to_string(bytes.size()) + ":";
        h = fnv1a(bytes, fnv1a(size, h));
    }
    return h;
}

}  // namespace engine
