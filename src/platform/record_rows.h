#pragma once
// The record as plain rows, for a backend whose medium keeps JSON-like values (the
// browser's database). A row is [key, [type, value]]: an Int as itself, a Float as its
// 32-bit pattern (exact, NaN included), a String as itself. Keys and strings are byte
// strings carried one byte per character (code points 0-255), so any bytes round-trip.
//
// A whole load is {"format": 1, "rows": [...]}. Rows that cannot be understood are
// reported and left out; a load that is not a record at all (unparsable, another format)
// is damaged, and the caller sets it aside and starts fresh.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store.h"

namespace engine {

inline constexpr int kRecordRowsFormat = 1;

// Bytes as a string of code points 0-255 (UTF-8 encoded), and back; false when the text
// holds a code point above 255 or is not UTF-8.
std::string bytesToLatin1(std::string_view bytes);
bool latin1ToBytes(std::string_view utf8, std::string& bytes);

nlohmann::json encodeRowValue(const StoreValue& value);
// The value's 32-bit payload as the medium keeps it: an Int as itself, a Float's bits.
std::int32_t rowBits(const StoreValue& value);
bool decodeRowValue(const nlohmann::json& j, StoreValue& out, std::string& why);

struct DecodedRecord {
    std::vector<StoreEntry> entries;
    std::vector<std::string> notes;  // one line per row left out (a few, then a count)
    std::vector<int> leftOut;        // the positions in "rows" of the rows left out
    bool damaged = false;
    std::string reason;  // why it is damaged
};
DecodedRecord decodeRecordRows(std::string_view text);

}  // namespace engine
