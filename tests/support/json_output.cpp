/*
 * Turns captured program output into nlohmann::json values: run lines are picked out of mixed text
 * one line at a time, while a record listing is parsed whole from stdout and then searched by key.
 */
#include "support/json_output.h"

#include <gtest/gtest.h>

#include <sstream>

namespace testsupport {

std::vector<nlohmann::json> jsonLines(const std::string& out) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] != '{') continue;
        // With exceptions off, bad text gives a discarded value, which is_object() rejects, so one
        // broken line is reported and the rest are still read.
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_object())
            lines.push_back(std::move(j));
        else
            ADD_FAILURE() << "a line that opens like an object and is not one: " << line;
    }
    return lines;
}

nlohmann::json ShownRecord::entry(const std::string& key) const {
    if (entries.is_array())
        for (const nlohmann::json& e : entries)
            if (e.is_object() && e.value("key", "") == key) return e;
    return nullptr;
}

ShownRecord showRecord(const std::string& recordDir) {
    ShownRecord r;
    // Its notes go to stderr; only the list is parsed.
    r.exit = game("record show --record-dir '" + recordDir + "' 2>/dev/null");
    r.entries = nlohmann::json::parse(r.exit.out, nullptr, false);
    return r;
}

}  // namespace testsupport
