#include "app/cli.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/store.h"

namespace vorsilt::cli {

bool parse(int argc, char** argv, int first, const std::vector<std::string>& flags, Args& out, std::string& error) {
    for (int i = first; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--", 0) == 0) {
            if (std::find(flags.begin(), flags.end(), a) != flags.end()) {
                out.options[a] = "1";
            } else if (i + 1 < argc) {
                out.options[a] = argv[++i];
            } else {
                error = "option " + a + " needs a value";
                return false;
            }
        } else {
            out.positional.push_back(a);
        }
    }
    return true;
}

bool toInt(const std::string& s, long long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtoll(s.c_str(), &end, 10);
    return errno == 0 && end && *end == '\0';
}

bool toDouble(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtod(s.c_str(), &end);
    return errno == 0 && end && *end == '\0';
}

int record(const Args& a) {
    if (a.positional.empty() || a.positional[0] != "show") {
        std::fprintf(stderr, "usage: vorsilt record show [--record-dir DIR]\n");
        return 2;
    }
    std::string dir = a.get("--record-dir", engine::Store::defaultRecordDir());
    auto store = engine::Store::openSqlite(dir);
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& e : store->entries()) {
        nlohmann::ordered_json row;
        row["key"] = e.key;
        row["type"] = engine::storeTypeName(e.value.type);
        switch (e.value.type) {
            case engine::StoreType::Int: row["value"] = e.value.i; break;
            case engine::StoreType::Float: row["value"] = e.value.f; break;
            case engine::StoreType::String: row["value"] = e.value.s; break;
        }
        out.push_back(row);
    }
    std::printf("%s\n", out.dump(2).c_str());
    return 0;
}

}  // namespace vorsilt::cli
