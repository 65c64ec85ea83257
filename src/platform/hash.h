#pragma once
// FNV-1a: the game's hash of bytes it must tell apart cheaply (content files, replays,
// baked art, world states). Not for anything an adversary chooses to collide.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace engine {

constexpr std::uint64_t kFnvPrime = 1099511628211ULL;
// FNV's published offset basis (the baked art's key starts from it).
constexpr std::uint64_t kFnvOffset = 14695981039346656037ULL;
// Where the hashes of the content, the replays and the world states start. It is FNV's
// basis with its last digit lost, and stays so: every replay and record written so far
// holds hashes made from it.
constexpr std::uint64_t kGameHashStart = 1469598103934665603ULL;

inline std::uint64_t fnv1a(const void* data, std::size_t n, std::uint64_t h) {
    const auto* b = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * kFnvPrime;
    return h;
}

inline std::uint64_t fnv1a(std::string_view bytes, std::uint64_t h = kGameHashStart) {
    return fnv1a(bytes.data(), bytes.size(), h);
}

// The 32-bit form, for seeds drawn from names.
inline std::uint32_t fnv1a32(std::string_view bytes) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
    return h;
}

}  // namespace engine
