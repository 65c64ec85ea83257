/*
 * Draws random bytes from the kernel and digests from OpenSSL, then builds the server's secrets
 * and transfer codes on them. Secrets come out as hex, codes as letters and digits. normalCode
 * brings a typed code back to the form newCode makes, so the two give the same digest.
 */
#include "server/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

#include "platform/hex.h"

namespace vorsilt::server {

std::string randomBytes(std::size_t n) {
    std::string out(n, '\0');
    std::size_t got = 0;
    while (got < n) {
        // getrandom may return fewer bytes than asked, so the loop goes on at offset got until n
        // are filled.
        const ssize_t r = getrandom(out.data() + got, n - got, 0);
        if (r < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("getrandom failed");
        }
        got += static_cast<std::size_t>(r);
    }
    return out;
}

std::string sha256(std::string_view bytes) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr))
        throw std::runtime_error("SHA-256 failed");
    return std::string(reinterpret_cast<const char*>(md), len);
}

std::string hex(std::string_view bytes) { return engine::hexOf(bytes); }

std::string sha256Hex(std::string_view bytes) { return hex(sha256(bytes)); }

bool equalConstantTime(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string newSecret() { return hex(randomBytes(32)); }

std::string newCode() {
    // Rejection sampling keeps every character equally likely.
    std::string code;
    // With 31 characters, 256 % 31 is 8 and the limit 248, so each character owns exactly 8 byte
    // values; bytes 248 to 255 are skipped.
    const unsigned limit = 256 - 256 % kCodeAlphabet.size();
    while (code.size() < 8)
        for (unsigned char c : randomBytes(16))
            if (c < limit && code.size() < 8) code += kCodeAlphabet[c % kCodeAlphabet.size()];
    return code;
}

std::string normalCode(std::string_view typed) {
    std::string code;
    for (char c : typed) {
        if (c == ' ' || c == '-') continue;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        // A ninth character refuses the whole input rather than being cut off.
        if (kCodeAlphabet.find(c) == std::string_view::npos || code.size() == 8) return "";
        code += c;
    }
    return code.size() == 8 ? code : "";
}

}  // namespace vorsilt::server
