#pragma once
// Secrets and digests: random bytes from the kernel, SHA-256 (OpenSSL's libcrypto) and a
// comparison whose time does not depend on where two strings differ.
#include <string>
#include <string_view>

namespace vorsilt::server {

// `n` bytes from getrandom(2); throws when the kernel cannot give them.
std::string randomBytes(std::size_t n);
std::string sha256(std::string_view bytes);  // 32 raw bytes
std::string hex(std::string_view bytes);
std::string sha256Hex(std::string_view bytes);
bool equalConstantTime(std::string_view a, std::string_view b);

// A player's secret: 256 random bits, as 64 hex digits.
std::string newSecret();
// A transfer code: 8 characters from an alphabet without look-alikes (no 0/O, 1/I/L).
inline constexpr std::string_view kCodeAlphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
std::string newCode();
// The code as typed (any case, spaces and dashes ignored), or empty when it cannot be one.
std::string normalCode(std::string_view typed);

}  // namespace vorsilt::server
