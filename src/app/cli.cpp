#include "app/cli.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "game.h"
#include "platform/content.h"
#include "platform/data_reader.h"
#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/scene.h"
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

int checkContent(const Args& a) {
    if (a.has("--list-types")) {
        for (const auto& [name, info] : engine::TypeRegistry::instance().all()) std::printf("%s\n", name.c_str());
        return 0;
    }
    std::string target = a.positional.empty() ? defaultContentDir() : a.positional[0];
    std::vector<std::string> errors;
    engine::LogCapture quiet;  // components are built, not run; keep their chatter out
    engine::World world;
    engine::Content content;
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string text;
    std::vector<std::string> ignored;
    if (fs::is_regular_file(target, ec) && engine::readTextFile(target, text, ignored) &&
        engine::Content::isFragmentText(text)) {
        // A scene fragment only makes sense inside its scene: check the content folder it
        // belongs to and keep what is said about this file.
        fs::path dir = fs::absolute(target, ec).parent_path();
        while (!dir.empty() && dir.filename() != "scenes" && dir != dir.root_path()) dir = dir.parent_path();
        std::string contentDir = dir.filename() == "scenes" ? dir.parent_path().string() : defaultContentDir();
        const fs::path t(target);
        const std::string tail = (t.parent_path().filename() / t.filename()).string() + ":";
        std::vector<std::string> all;
        if (loadGameContent(world, content, contentDir, all)) content.checkScenes(world, all);
        for (auto& e : all)
            if (e.find(tail) != std::string::npos) errors.push_back(std::move(e));
    } else if (fs::is_regular_file(target, ec)) {
        // One file: checked against the shipped content so its references resolve.
        std::string dir = defaultContentDir();
        if (fs::is_directory(dir, ec)) loadGameContent(world, content, dir, errors);
        errors.clear();
        engine::Content single;
        // The shipped layer names, so the file's objects can name theirs.
        if (fs::is_regular_file(dir + "/physics.json", ec) && !target.ends_with("physics.json"))
            single.loadFile(dir + "/physics.json", errors);
        if (single.loadFile(target, errors)) {
            single.install(world, errors);
            single.checkScenes(world, errors);
        }
    } else if (loadGameContent(world, content, target, errors)) {
        content.checkScenes(world, errors);
    }
    for (const auto& e : errors) std::printf("%s\n", e.c_str());
    if (!errors.empty()) {
        std::fprintf(stderr, "check-content: %zu error%s\n", errors.size(), errors.size() == 1 ? "" : "s");
        return 1;
    }
    std::fprintf(stderr, "check-content: %s is clean\n", target.c_str());
    return 0;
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
