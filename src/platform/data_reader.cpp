/*
 * Takes content from disk to checked values: a folder is listed, each file is read whole under a
 * size cap, and its text goes to a loader callback, while DataReader parses text and picks typed
 * fields out of the tree. Problems are appended to a list the caller owns, which may already hold
 * entries. Folder and colour reads therefore judge success by whether that list grew, not by
 * whether it is empty.
 */
#include "platform/data_reader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace engine {

namespace {
// Thrown from the parser callback; a type of its own lets parseJson tell the depth limit from the
// library's exceptions.
struct TooDeep {};
}  // namespace

bool parseJson(const std::string& text, json& doc, std::string& error) {
    // The parser itself does not recurse, but everything that walks a tree afterwards
    // (copies, loaders) does: refuse deep nesting while reading.
    const json::parser_callback_t limit = [](int depth, json::parse_event_t, json&) {
        // The callback runs while the text is being read, so throwing here ends the parse before a
        // deeper tree is built. Returning false instead would silently drop values.
        if (depth > kMaxJsonDepth) throw TooDeep{};
        return true;
    };
    try {
        doc = json::parse(text, limit, true, /*ignore_comments=*/true);
        return true;
    } catch (const TooDeep&) {
        error = "lists and objects nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    } catch (const json::exception& e) {
        error = e.what();  // syntax errors and numbers out of range alike
    }
    // A throw skips the assignment above, so doc would still hold the caller's earlier content.
    doc = json();
    return false;
}

// Escapes in a single pass, so the '~' of an inserted "~1" is not escaped again: "a~/b" becomes
// "a~0~1b".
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

// Only the presence of rootKey is tested; the type of its value is left to the caller. A syntax
// error carries no JSON path, since there is no tree to point into.
bool DataReader::parse(const std::string& text, const char* rootKey, json& doc) {
    std::string why;
    if (!parseJson(text, doc, why)) {
        errors_.push_back(file_ + ": not valid JSON: " + why);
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
    // Indexing a const json needs an existing key, so this test must come first. It is also false
    // when obj is not an object, which then counts as an absent field.
    if (!obj.contains(k)) return true;
    const json& v = obj[k];
    if (!v.is_number()) {
        error(at + "/" + k, "expected a number, got " + std::string(v.type_name()));
        return false;
    }
    // Tested as a double before narrowing: 1e300 parses, but lies beyond float's maximum of about
    // 3.4e38.
    if (!fitsFloat(v.get<double>())) {
        error(at + "/" + k, "the number " + v.dump() + " is out of range");
        return false;
    }
    out = v.get<float>();
    return true;
}

bool DataReader::integer(const json& obj, const char* k, const std::string& at, int& out) {
    if (!obj.contains(k)) return true;
    const json& v = obj[k];
    // The unsigned test comes before the signed reads, because 18446744073709551615 read as long
    // long would turn into -1 and pass. The bound of one billion either way fits a 32-bit int; 2.0
    // is refused, being stored as a float.
    if (!v.is_number_integer() || (v.is_number_unsigned() && v.get<unsigned long long>() > 1000000000ULL) ||
        v.get<long long>() < -1000000000LL || v.get<long long>() > 1000000000LL) {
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

// The codec reports into the same error list and works on a copy, so a colour that fails halfway
// never reaches out.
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
    // The size is checked before the elements are indexed; [1, 2, 3] is refused, not cut short.
    if (!v.is_array() || v.size() != 2 || !isFloat(v[0]) || !isFloat(v[1])) {
        error(at + "/" + k, "expected [x, y], got " + v.dump());
        return false;
    }
    out = {v[0].get<float>(), v[1].get<float>()};
    return true;
}

// The result points into obj, so it lasts only as long as that tree is alive and unchanged. Null
// means absent or of the wrong type; the latter is an error even when not required.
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

bool isFolder(const std::string& dir, std::vector<std::string>& errors, const char* missing) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status st = fs::status(dir, ec);
    // A missing path is let through, to be reported below in the caller's wording.
    if (ec && ec != std::errc::no_such_file_or_directory) {
        errors.push_back(dir + ": cannot be read: " + ec.message());  // a looping link, no permission
        return false;
    }
    if (!fs::is_directory(st)) {
        errors.push_back(dir + ": " + (fs::exists(st) ? "is not a folder" : missing));
        return false;
    }
    return true;
}

// The match is exact: "a.JSON" is left out, and so is a file named just ".json", which counts as
// having no extension.
bool isContentFile(const std::string& path) { return std::filesystem::path(path).extension() == ".json"; }

bool jsonFilesIn(const std::string& dir, std::vector<std::string>& files, std::vector<std::string>& errors) {
    namespace fs = std::filesystem;
    std::error_code ec;
    files.clear();
    if (!isFolder(dir, errors)) return false;
    std::size_t before = errors.size();
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!isContentFile(it->path().string())) continue;
        // A separate code for each entry: the loop stops on ec, and one bad link must not hide the
        // entries after it.
        std::error_code sec;
        const fs::file_status st = fs::status(it->path(), sec);  // follows links
        if (sec) errors.push_back(it->path().string() + ": cannot be read: " + sec.message());
        else if (fs::is_regular_file(st)) files.push_back(it->path().string());
        else errors.push_back(it->path().string() + (fs::is_directory(st) ? ": is a folder, not a file" : ": is not a file"));
    }
    if (ec) errors.push_back(dir + ": cannot be listed: " + ec.message());
    std::sort(files.begin(), files.end());
    return errors.size() == before;
}

bool readTextFile(const std::string& path, std::string& text, std::vector<std::string>& errors) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (ec) {
        errors.push_back(path + ": cannot be read: " + ec.message());
        return false;
    }
    if (fs::is_directory(st)) {
        errors.push_back(path + ": is a folder, not a file");
        return false;
    }
    // Devices and pipes have no size to ask for and count as 0 here. When file_size fails it
    // returns a huge value, so ec is tested before the comparison.
    const auto size = fs::is_regular_file(st) ? fs::file_size(path, ec) : 0;
    if (!ec && size > kMaxContentFileBytes) {
        errors.push_back(path + ": larger than " + std::to_string(kMaxContentFileBytes >> 20) + " MB");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        errors.push_back(path + ": cannot be read");
        return false;
    }
    // Read in pieces, so that a device or pipe cannot feed it forever.
    text.clear();
    char buf[65536];
    // The last read usually fails for being short yet still delivers bytes, hence gcount: 70000
    // bytes arrive as 65536, then 4464, and the next read gives 0 and ends the loop.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, static_cast<std::size_t>(in.gcount()));
        if (text.size() > kMaxContentFileBytes) {
            errors.push_back(path + ": larger than " + std::to_string(kMaxContentFileBytes >> 20) + " MB");
            return false;
        }
    }
    // Reaching the end also sets the fail state, so only bad() tells a real read error apart.
    if (in.bad()) {
        errors.push_back(path + ": cannot be read");
        return false;
    }
    return true;
}

bool loadJsonFile(const std::string& file, std::vector<std::string>& errors, const TextLoader& load) {
    std::string text;
    return readTextFile(file, text, errors) && load(file, text);
}

// Loads nothing if the listing reported a problem. After that a failing file does not stop the
// rest, so one run shows the errors of them all. The loader's own result is ignored here: its
// failure counts only if it adds to this same list.
bool loadJsonFolder(const std::string& dir, std::vector<std::string>& errors, const TextLoader& load) {
    std::vector<std::string> files;
    if (!jsonFilesIn(dir, files, errors)) return false;
    std::size_t before = errors.size();
    for (const auto& f : files) loadJsonFile(f, errors, load);
    return errors.size() == before;
}

}  // namespace engine
