#pragma once
// Bytes as lowercase hex digits: digests, and the bytes a log line or a JSON text cannot
// show as they are (written as the text \xHH).
#include <string>
#include <string_view>

namespace engine {

inline void appendHex(std::string& out, unsigned char c) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
}

inline std::string hexOf(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) appendHex(out, c);
    return out;
}

inline void appendEscapedByte(std::string& out, unsigned char c) {
    out += "\\x";
    appendHex(out, c);
}

// `s` in double quotes on one line: quotes and backslashes escaped, control bytes and DEL
// as \xHH, and so are bytes past ASCII unless `keepHighBytes` (a text known to be UTF-8).
inline std::string quotedOneLine(std::string_view s, bool keepHighBytes) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == 0x7f || (c >= 0x80 && !keepHighBytes)) {
            appendEscapedByte(out, c);
        } else {
            out += char(c);
        }
    }
    return out + '"';
}

}  // namespace engine
