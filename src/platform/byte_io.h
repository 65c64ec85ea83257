#pragma once
// The binary fields of the game's own files (replays, the baked atlas): fixed-width
// little-endian numbers, as every machine that builds or runs the game stores them, and
// variable-length ones, seven bits a byte. Each format builds its fields on these.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Small magnitudes of either sign become small numbers: 0, -1, 1, -2 ... -> 0, 1, 2, 3 ...
inline std::uint64_t zigzag(std::int64_t v) {
    return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
inline std::int64_t unzigzag(std::uint64_t v) {
    return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
}

// Appends to `out`, a std::string or a std::vector<std::uint8_t>.
template <class Bytes>
class ByteWriter {
public:
    Bytes out;

    void u8(std::uint8_t v) { out.push_back(static_cast<typename Bytes::value_type>(v)); }
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const typename Bytes::value_type*>(p);
        out.insert(out.end(), b, b + n);
    }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void u64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // Low seven bits first; a set high bit says another byte follows.
    void varint(std::uint64_t v) {
        while (v >= 0x80) {
            u8(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        u8(static_cast<std::uint8_t>(v));
    }
    void sint(std::int64_t v) { varint(zigzag(v)); }
};

// Every read checks what is left. The first failure sticks and says at which byte it
// happened; every read after it gives zeros, so a caller may check once at the end (and
// before trusting a count).
class ByteReader {
public:
    explicit ByteReader(std::string_view in) : in_(in) {}
    explicit ByteReader(const std::vector<std::uint8_t>& in)
        : in_(reinterpret_cast<const char*>(in.data()), in.size()) {}

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    std::size_t left() const { return in_.size() - pos_; }
    void fail(const std::string& why) {
        if (error_.empty()) error_ = why + " (at byte " + std::to_string(pos_) + ")";
    }

    // The next `n` bytes, or nullptr (and a failure) when fewer are left.
    const std::uint8_t* take(std::size_t n) {
        if (!ok()) return nullptr;
        if (n > left()) {
            fail("truncated");
            return nullptr;
        }
        const auto* p = reinterpret_cast<const std::uint8_t*>(in_.data() + pos_);
        pos_ += n;
        return p;
    }
    std::uint8_t u8() {
        if (!ok()) return 0;
        if (left() < 1) {
            fail("truncated");
            return 0;
        }
        return static_cast<std::uint8_t>(in_[pos_++]);
    }
    // Byte by byte, so a short read fails where the bytes run out.
    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(u8()) << (8 * i);
        return v;
    }
    std::uint64_t u64() {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(u8()) << (8 * i);
        return v;
    }
    std::uint64_t varint() {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64 && ok(); shift += 7) {
            const std::uint8_t b = u8();
            if (shift == 63 && b > 1) break;
            v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        fail("a number runs past 64 bits");
        return 0;
    }
    std::int64_t sint() { return unzigzag(varint()); }

protected:
    std::string_view in_;
    std::size_t pos_ = 0;

private:
    std::string error_;
};

}  // namespace engine
