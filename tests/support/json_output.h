#pragma once
// What the binary prints as JSON, parsed, so a test matches values, not the way they happen
// to be laid out: the simulator's run lines, and the list `vorsilt record show` prints.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/process.h"

namespace testsupport {

// Every line of `out` that is a JSON object (the run lines among the other output); a line
// that opens with '{' and does not parse fails the test.
std::vector<nlohmann::json> jsonLines(const std::string& out);

struct ShownRecord {
    Exit exit;                // its status, and what it printed on stdout
    nlohmann::json entries;   // the printed list; discarded when it was not JSON
    // The entry ({"key", "type", "value"}) for `key`, or null.
    nlohmann::json entry(const std::string& key) const;
};

ShownRecord showRecord(const std::string& recordDir);

}  // namespace testsupport
