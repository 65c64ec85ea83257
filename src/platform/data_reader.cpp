#include "platform/data_reader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace engine {

std::string DataReader::key(const std::string& k) {
    std::string out;
    for (char c : k) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

void DataReader::error(const std::string& at, const std::string& message) {
    errors_.push_back(file_ + ": " + (at.empty() ? "/" : at) + ": " + message);
}

bool DataReader::parse(const std::string& text, const char* rootKey, json& doc) {
    try {
        doc = json::parse(text, nullptr, true, /*ignore_comments=*/true);
    } catch (const json::exception& e) {
        errors_.push_back(file_ + ": not valid JSON: " + e.what());
        return false;
    }
    if (!doc.is_object() || !doc.contains(rootKey)) {
        error("", std::string("expected an object with \"") + rootKey + "\"");
        return false;
    }
    return true;
}

void DataReader::onlyKeys(const json& obj, const std::string& at, std::initializer_list<const char*> allowed,
                          const char* what) {
    if (!obj.is_object()) return;
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        bool ok = std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return it.key() == a; });
        if (!ok) error(at + "/" + key(it.key()), "unknown field '" + it.key() + "' of " + what);
    }
}

bool DataReader::number(const json& obj, const char* k, const std::string& at, float& out) {
    if (!obj.contains(k)) return true;
    const json& v = obj[k];
    if (!v.is_number() || !std::isfinite(v.get<double>())) {
        error(at + "/" + k, "expected a number, got " + std::string(v.type_name()));
        return false;
    }
    out = v.get<float>();
    return true;
}

bool DataReader::integer(const json& obj, const char* k, const std::string& at, int& out) {
    if (!obj.contains(k)) return true;
    const json& v = obj[k];
    if (!v.is_number_integer() || v.get<long long>() < -1000000000LL || v.get<long long>() > 1000000000LL) {
        error(at + "/" + k, "expected a whole number, got " + v.dump());
        return false;
    }
    out = v.get<int>();
    return true;
}

bool DataReader::boolean(const json& obj, const char* k, const std::string& at, bool& out) {
    if (!obj.contains(k)) return true;
    const json& v = obj[k];
    if (!v.is_boolean()) {
        error(at + "/" + k, "expected true or false, got " + std::string(v.type_name()));
        return false;
    }
    out = v.get<bool>();
    return true;
}

bool DataReader::string(const json& obj, const char* k, const std::string& at, std::string& out) {
    if (!obj.contains(k)) return true;
    const json& v = obj[k];
    if (!v.is_string()) {
        error(at + "/" + k, "expected a string, got " + std::string(v.type_name()));
        return false;
    }
    out = v.get<std::string>();
    return true;
}

bool DataReader::colorValue(const json& v, const std::string& at, Color& out) {
    LoadContext ctx;
    ctx.file = file_;
    ctx.errors = &errors_;
    std::size_t before = errors_.size();
    Color c = out;
    Codec<Color>::read(v, c, ctx, at);
    if (errors_.size() != before) return false;
    out = c;
    return true;
}

bool DataReader::color(const json& obj, const char* k, const std::string& at, Color& out) {
    if (!obj.contains(k)) return true;
    return colorValue(obj[k], at + "/" + k, out);
}

bool DataReader::vec2(const json& obj, const char* k, const std::string& at, Vec2& out) {
    if (!obj.contains(k)) return true;
    const json& v = obj[k];
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) {
        error(at + "/" + k, "expected [x, y], got " + v.dump());
        return false;
    }
    out = {v[0].get<float>(), v[1].get<float>()};
    return true;
}

const json* DataReader::section(const json& obj, const char* k, const std::string& at, bool required) {
    if (!obj.contains(k)) {
        if (required) error(at, std::string("missing \"") + k + "\"");
        return nullptr;
    }
    const json& v = obj[k];
    if (!v.is_object()) {
        error(at + "/" + k, "expected an object of named entries, got " + std::string(v.type_name()));
        return nullptr;
    }
    return &v;
}

bool jsonFilesIn(const std::string& dir, std::vector<std::string>& files, std::vector<std::string>& errors) {
    namespace fs = std::filesystem;
    std::error_code ec;
    files.clear();
    if (!fs::is_directory(dir, ec)) {
        errors.push_back(dir + ": no such folder");
        return false;
    }
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".json") files.push_back(it->path().string());
    std::sort(files.begin(), files.end());
    return true;
}

bool readTextFile(const std::string& path, std::string& text, std::vector<std::string>& errors) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        errors.push_back(path + ": cannot be read");
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    text = ss.str();
    return true;
}

bool loadJsonFile(const std::string& file, std::vector<std::string>& errors, const TextLoader& load) {
    std::string text;
    return readTextFile(file, text, errors) && load(file, text);
}

bool loadJsonFolder(const std::string& dir, std::vector<std::string>& errors, const TextLoader& load) {
    std::vector<std::string> files;
    if (!jsonFilesIn(dir, files, errors)) return false;
    std::size_t before = errors.size();
    for (const auto& f : files) loadJsonFile(f, errors, load);
    return errors.size() == before;
}

}  // namespace engine
