/*
 * Converts stored values to and from JSON rows of the form [key, [type, value]], and reads a whole
 * record document back. Floats travel as their 32-bit patterns and strings as bytes widened to
 * Latin-1 code points, so both come back bit for bit. Decoding works from the outside in: document
 * shape, then format mark, then each row through latin1ToBytes and decodeRowValue. A bad document
 * marks the result damaged, while a bad row is left out and noted and the rest still load.
 */
#include "platform/record_rows.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/bits.h"
#include "platform/hex.h"

namespace engine {

namespace {

// Caps the notes for bad rows, so a badly broken record can't flood the log; leftOut still lists
// every skipped row.
constexpr int kMaxRowReports = 8;

// A key for a log line: printable ASCII as it is, anything else escaped.
std::string shownKey(std::string_view s) { return quotedOneLine(s, false); }

}  // namespace

// Bytes from 0x80 up become two-byte UTF-8 sequences, so arbitrary bytes fit in a JSON string:
// 0xE9 turns into 0xC3 0xA9.
std::string bytesToLatin1(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Inverse of bytesToLatin1. On failure, bytes keeps the part decoded so far.
bool latin1ToBytes(std::string_view utf8, std::string& bytes) {
    bytes.clear();
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            bytes += char(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size() &&
                   (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
            // Only leads 0xC2 and 0xC3 encode 0x80 to 0xFF, so two low bits of the lead suffice:
            // 0xC3 0xA9 gives 0xC0 | 0x29 = 0xE9. The ++i consumes the continuation byte.
            bytes += char(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
        } else {
            return false;
        }
    }
    return true;
}

std::int32_t rowBits(const StoreValue& v) { return v.type == StoreType::Float ? bitCast<std::int32_t>(v.f) : v.i; }

nlohmann::json encodeRowValue(const StoreValue& v) {
    switch (v.type) {
        case StoreType::Int: return {static_cast<int>(StoreType::Int), v.i};
        // The bit pattern avoids decimal rounding and also carries NaN and infinity, which JSON
        // numbers can't express; 1.0f is stored as 1065353216.
        case StoreType::Float: return {static_cast<int>(StoreType::Float), bitCast<std::int32_t>(v.f)};
        case StoreType::String: return {static_cast<int>(StoreType::String), bytesToLatin1(v.s)};
    }
    return nullptr;
}

// Sets out only on success and why only on failure; the caller relies on why staying empty for a
// good value.
bool decodeRowValue(const nlohmann::json& j, StoreValue& out, std::string& why) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number_integer()) {
        why = "not a [type, value] pair";
        return false;
    }
    const auto type = j[0].get<std::int64_t>();
    const nlohmann::json& v = j[1];
    const bool int32 = v.is_number_integer() && v.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                       v.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
    if (type == static_cast<int>(StoreType::Int) || type == static_cast<int>(StoreType::Float)) {
        if (!int32) {
            why = "its value is not a 32-bit whole number";
            return false;
        }
        const auto i = static_cast<std::int32_t>(v.get<std::int64_t>());
        out = type == static_cast<int>(StoreType::Int) ? StoreValue::ofInt(i)
                                                        : StoreValue::ofFloat(bitCast<float>(i));
        return true;
    }
    if (type == static_cast<int>(StoreType::String)) {
        std::string bytes;
        if (!v.is_string() || !latin1ToBytes(v.get_ref<const std::string&>(), bytes)) {
            why = "its value is not a byte string";
            return false;
        }
        out = StoreValue::ofString(std::move(bytes));
        return true;
    }
    why = "unknown type " + std::to_string(type);
    return false;
}

DecodedRecord decodeRecordRows(std::string_view text) {
    DecodedRecord r;
    // With exceptions turned off, malformed text yields a discarded value instead of throwing.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        r.damaged = true;
        r.reason = "not readable";
        return r;
    }
    const auto format = doc.find("format");
    const auto rows = doc.find("rows");
    if (rows == doc.end() || !rows->is_array()) {
        r.damaged = true;
        r.reason = "no rows";
        return r;
    }
    // A store that was never written has no format mark and no rows.
    if (format == doc.end() && rows->empty()) return r;
    if (format == doc.end() || *format != kRecordRowsFormat) {
        r.damaged = true;
        r.reason = "not a record of this game's format";
        return r;
    }
    int skipped = 0, at = -1;
    for (const nlohmann::json& row : *rows) {
        ++at;
        std::string key, why;
        StoreValue value;
        // The key is decoded before the value, so a note about a bad value can still show its key.
        const bool ok = row.is_array() && row.size() == 2 && row[0].is_string() &&
                        latin1ToBytes(row[0].get_ref<const std::string&>(), key) &&
                        decodeRowValue(row[1], value, why);
        if (ok && !isUtf8(key)) why = "a key that is not UTF-8 text";
        else if (ok && value.type == StoreType::String && !isUtf8(value.s)) why = "text that is not UTF-8";
        if (ok && why.empty()) {
            // Entries keep row order, and repeated keys are all kept.
            r.entries.push_back({std::move(key), std::move(value)});
            continue;
        }
        if (why.empty()) why = "not a [key, value] row";
        r.leftOut.push_back(at);
        if (++skipped <= kMaxRowReports)
            r.notes.push_back("record: left out the unreadable row " + shownKey(key) + " (" + why + ")");
    }
    // With 11 bad rows, eight get their own note and this one reports 3 more.
    if (skipped > kMaxRowReports)
        r.notes.push_back("record: left out " + std::to_string(skipped - kMaxRowReports) + " more unreadable rows");
    return r;
}

}  // namespace engine
