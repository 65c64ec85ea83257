#pragma once
// Reading the small content formats (art, animations, effects profiles): files of a
// folder, parsing with comments, and typed fields that report "file: /json/path: message"
// and leave the value untouched when it is wrong.
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/reflect.h"

namespace engine {

// Limits no shipped file comes near, so that hostile files stay finite.
constexpr int kMaxJsonDepth = 128;                      // nested lists and objects in one file
constexpr std::size_t kMaxContentFileBytes = 16u << 20;  // one content file

// Parses content text (comments allowed) without throwing: a syntax error, a number
// beyond the range of a double, or nesting deeper than kMaxJsonDepth is one message.
bool parseJson(const std::string& text, json& doc, std::string& error);

class DataReader {
public:
    DataReader(std::string file, std::vector<std::string>& errors) : file_(std::move(file)), errors_(errors) {}

    // False (with an error) when the text is not JSON or not an object with `rootKey`.
    bool parse(const std::string& text, const char* rootKey, json& doc);
    void error(const std::string& at, const std::string& message);
    std::size_t errorCount() const { return errors_.size(); }
    const std::string& file() const { return file_; }

    // Errors for keys of `obj` not in `allowed`; `what` names the thing ("a clip").
    void onlyKeys(const json& obj, const std::string& at, std::initializer_list<const char*> allowed, const char* what);
    // Optional fields: absent leaves `out` as it is. False when present but wrong.
    bool number(const json& obj, const char* key, const std::string& at, float& out);
    bool integer(const json& obj, const char* key, const std::string& at, int& out);
    bool boolean(const json& obj, const char* key, const std::string& at, bool& out);
    bool string(const json& obj, const char* key, const std::string& at, std::string& out);
    bool color(const json& obj, const char* key, const std::string& at, Color& out);
    bool vec2(const json& obj, const char* key, const std::string& at, Vec2& out);
    // The same for a value already in hand.
    bool colorValue(const json& v, const std::string& at, Color& out);
    // An object of named entries at obj[key] (absent: false, no error unless `required`).
    const json* section(const json& obj, const char* key, const std::string& at, bool required);

    // A key as it appears in a JSON pointer ("a/b" -> "a~1b").
    static std::string key(const std::string& k);

private:
    std::string file_;
    std::vector<std::string>& errors_;
};

// True when `dir` is a folder; else one error: "DIR: <missing>" when nothing is there,
// "is not a folder", or why it cannot be looked at (a looping link, no permission).
bool isFolder(const std::string& dir, std::vector<std::string>& errors, const char* missing = "no such folder");
// What the game loads from its content folder: the *.json files (physics.json, each
// resource folder's files, the scenes' fragments at any depth). Anything else there, such as
// the README.md notes, is for people. The content hash takes exactly these files, and the
// install rule and the page's packing take the same set (VORSILT_CONTENT_FILES in
// CMakeLists.txt), so every build of one tree hashes alike and accepts the others' replays.
bool isContentFile(const std::string& path);
// The *.json files directly in `dir`, sorted; an error when the folder is missing, and
// one for each entry that cannot be looked at (a dangling or looping link) or is no file.
bool jsonFilesIn(const std::string& dir, std::vector<std::string>& files, std::vector<std::string>& errors);
// A whole file; an error for a missing, unreadable or oversized file or a folder.
bool readTextFile(const std::string& path, std::string& text, std::vector<std::string>& errors);

// A library's loadText, fed from one file or from every *.json of a folder in name order;
// true when nothing was reported.
using TextLoader = std::function<bool(const std::string& file, const std::string& text)>;
bool loadJsonFile(const std::string& file, std::vector<std::string>& errors, const TextLoader& load);
bool loadJsonFolder(const std::string& dir, std::vector<std::string>& errors, const TextLoader& load);

// The keys of a name-keyed map, in order.
template <class M>
std::vector<std::string> keysOf(const M& map) {
    std::vector<std::string> out;
    out.reserve(map.size());
    for (const auto& entry : map) out.push_back(entry.first);
    return out;
}

}  // namespace engine
