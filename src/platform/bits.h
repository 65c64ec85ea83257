#pragma once
// A value's bit pattern read as another type of the same size: how floats are stored,
// compared and hashed exactly (NaN payloads and the sign of zero kept). The web
// toolchain's library has no std::bit_cast yet.
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace engine {

template <class To, class From>
To bitCast(const From& from) {
    static_assert(sizeof(To) == sizeof(From), "a bit pattern fits only a type of its size");
    static_assert(std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>);
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

inline std::uint32_t floatBits(float f) { return bitCast<std::uint32_t>(f); }
inline float bitsFloat(std::uint32_t bits) { return bitCast<float>(bits); }

}  // namespace engine
