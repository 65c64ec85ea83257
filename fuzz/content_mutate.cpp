// vorsilt_content_mutate DIR SEED: spoils one thing in the content folder DIR (a copy!),
// chosen by SEED, and prints what it did on one line ("scenes/sc_Menu.json /objects/3: deleted").
// The same seed on the same content always makes the same change. scripts/probe-hostile
// runs it a few hundred times and checks that every change ends in a clear error.
//
// Changes: deletions, values of another type, numbers out of any range, deep nesting,
// fragments that include themselves, templates that hold themselves, the loader's own
// marks, negative amounts, renamed keys, odd strings, cut files, and files that are links
// to themselves or folders.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// What the JSON library cannot hold or write (a number beyond a double, a nest too deep to
// build as a tree, bytes that are not UTF-8) goes in as a placeholder string, and its text
// is spliced in when the file is written.
constexpr const char* kRaw = "\x01raw:";
std::vector<std::string> raws;

struct Rng {
    std::mt19937_64 engine;
    // Modulo rather than a distribution: the same pick on every standard library.
    std::size_t below(std::size_t n) { return n ? static_cast<std::size_t>(engine() % n) : 0; }
    template <class T>
    const T& pick(const std::vector<T>& v) { return v[below(v.size())]; }
};

struct Node {
    json::json_pointer at;
    bool inObject = false;  // a member of an object (else of a list, or the root)
};

// Every value of the document, found without recursion.
std::vector<Node> nodesOf(const json& doc) {
    std::vector<Node> out;
    std::vector<Node> stack{{json::json_pointer(), false}};
    while (!stack.empty()) {
        Node n = stack.back();
        stack.pop_back();
        out.push_back(n);
        const json& v = doc[n.at];
        if (v.is_object())
            for (auto it = v.begin(); it != v.end(); ++it) stack.push_back({n.at / it.key(), true});
        else if (v.is_array())
            for (std::size_t i = 0; i < v.size(); ++i) stack.push_back({n.at / i, false});
    }
    return out;
}

std::string raw(const std::string& text) {
    raws.push_back(text);
    return kRaw + std::to_string(raws.size() - 1);
}

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The document as text, placeholders spliced in.
std::string render(const json& doc) {
    std::string text = doc.dump(1);
    const std::string mark = json(std::string(kRaw)).dump();  // "\u0001raw:" as the dump writes it
    const std::string open = mark.substr(0, mark.size() - 1);
    for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
        const std::size_t end = text.find('"', at + open.size());
        const std::string& inner = raws[std::stoul(text.substr(at + open.size(), end - at - open.size()))];
        text.replace(at, end + 1 - at, inner);
        at += inner.size();
    }
    return text;
}

bool isFragment(const fs::path& rel) { return rel.begin() != rel.end() && *rel.begin() == "scenes" && rel.parent_path() != "scenes"; }

// Where a template list or an object list lives in this file, if anywhere.
const char* objectListKey(const json& doc) {
    if (doc.is_object() && doc.contains("templates") && doc["templates"].is_array()) return "templates";
    if (doc.is_object() && doc.contains("objects") && doc["objects"].is_array()) return "objects";
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vorsilt_content_mutate CONTENT_DIR SEED\n");
        return 2;
    }
    const fs::path dir = argv[1];
    char* end = nullptr;
    const unsigned long long seed = std::strtoull(argv[2], &end, 10);
    if (!end || *end) {
        std::fprintf(stderr, "vorsilt_content_mutate: SEED must be a whole number\n");
        return 2;
    }
    Rng rng{std::mt19937_64(seed)};

    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), e; !ec && it != e; it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".json") files.push_back(fs::relative(it->path(), dir));
    if (files.empty()) {
        std::fprintf(stderr, "vorsilt_content_mutate: no .json files under %s\n", dir.string().c_str());
        return 1;
    }
    std::sort(files.begin(), files.end());
    const fs::path rel = rng.pick(files);
    const fs::path file = dir / rel;
    std::string text;
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        text = ss.str();
    }

    enum Kind { Delete, Retype, HugeNumber, Negate, DeepNest, RenameKey, OddString, Marks, SelfCopy, CutFile, FileSwap, kKinds };
    const Kind kind = static_cast<Kind>(rng.below(kKinds));

    // The two changes that work on the file's bytes rather than its tree.
    if (kind == CutFile) {
        const std::size_t at = rng.below(text.size());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text.substr(0, at);
        std::printf("%s: cut after byte %zu\n", rel.string().c_str(), at);
        return 0;
    }
    if (kind == FileSwap) {
        fs::remove(file);
        if (rng.below(2)) {
            fs::create_symlink(file.filename(), file);
            std::printf("%s: a link to itself\n", rel.string().c_str());
        } else {
            fs::create_directory(file);
            std::printf("%s: a folder\n", rel.string().c_str());
        }
        return 0;
    }

    json doc;
    try {
        doc = json::parse(text, nullptr, true, /*ignore_comments=*/true);
    } catch (const json::exception& e) {
        std::fprintf(stderr, "vorsilt_content_mutate: %s is not valid JSON to begin with: %s\n", rel.string().c_str(), e.what());
        return 1;
    }
    const std::vector<Node> nodes = nodesOf(doc);
    std::vector<Node> inner(nodes.begin() + 1, nodes.end());  // everything but the root
    if (inner.empty()) inner = nodes;
    const Node& n = rng.pick(inner);
    json& v = doc[n.at];
    std::string what;

    switch (kind) {
        case Delete: {
            if (n.at.empty()) {
                doc = json::object();
                what = "emptied";
                break;
            }
            json& parent = doc[n.at.parent_pointer()];
            if (parent.is_object()) parent.erase(n.at.back());
            else parent.erase(parent.begin() + static_cast<std::ptrdiff_t>(std::stoul(n.at.back())));
            what = n.at.to_string() + ": deleted";
            break;
        }
        case Retype: {
            static const std::vector<json> others = {nullptr, true, "text", 7, -3.5, json::array(), json::object(),
                                                     json::array({1, "two"}), json::object({{"type", 5}})};
            json r = rng.pick(others);
            v = r;
            what = n.at.to_string() + ": now " + r.dump();
            break;
        }
        case HugeNumber: {
            static const std::vector<std::string> numbers = {
                "1e400", "-1e309", "1e39", "-1e39", "4294967296", "18446744073709551616", "-9223372036854775809",
                "2147483648", "-2147483649", "2.5", "1e-400", "-0", "1e308", "9007199254740993", "-100000"};
            const std::string& number = rng.pick(numbers);
            v = raw(number);
            what = n.at.to_string() + ": now " + number;
            break;
        }
        case Negate: {
            // The game's amounts (rewards, prices) and every other number alike.
            std::vector<Node> numbers;
            for (const Node& m : inner)
                if (doc[m.at].is_number() && doc[m.at].get<double>() > 0) numbers.push_back(m);
            const Node& m = numbers.empty() ? n : rng.pick(numbers);
            json& x = doc[m.at];
            const bool amount = m.inObject && (m.at.back().find("eward") != std::string::npos ||
                                              m.at.back().find("ost") != std::string::npos);
            if (x.is_number()) x = amount ? json(-100000) : json(-x.get<double>());
            else x = -100000;
            what = m.at.to_string() + ": now " + x.dump();
            break;
        }
        case DeepNest: {
            static const std::vector<std::size_t> depths = {129, 1000, 10000, 100000};
            const std::size_t depth = rng.pick(depths);
            v = raw(nested(depth));
            what = n.at.to_string() + ": " + std::to_string(depth) + " nested lists";
            break;
        }
        case RenameKey: {
            std::vector<Node> members;
            for (const Node& m : inner)
                if (m.inObject) members.push_back(m);
            if (members.empty()) {
                v = json::object({{"typo", 1}});
                what = n.at.to_string() + ": now {\"typo\": 1}";
                break;
            }
            const Node& m = rng.pick(members);
            json& parent = doc[m.at.parent_pointer()];
            const std::string old = m.at.back();
            static const std::vector<std::string> renames = {"", "$path", "$file", "include", "instance", "type", "name",
                                                             "children", "objects", "templates"};
            std::string now = rng.below(3) ? old + "x" : rng.pick(renames);
            if (now == old) now += "x";
            json moved = parent[old];
            parent.erase(old);
            parent[now] = std::move(moved);
            what = m.at.to_string() + ": renamed to '" + now + "'";
            break;
        }
        case OddString: {
            static const std::vector<std::string> strings = {"", " ", "../../../etc/passwd", "/etc/passwd", "sc_Menu/../../x.json",
                                                             "\xff\xfe bad utf-8", "nul\\u0000inside", "%s%s%n",
                                                             "Main Camera/Main Camera/Main Camera", "sc_Game"};
            std::string s = rng.pick(strings);
            if (rng.below(6) == 0) s = std::string(1u << 20, 'x');  // a megabyte of one name
            if (s.find('\xff') != std::string::npos || s.find("\\u0000") != std::string::npos)
                v = raw("\"" + s + "\"");  // bytes the JSON library would not write
            else
                v = s;
            what = n.at.to_string() + ": now an odd string (" + std::to_string(s.size()) + " bytes)";
            break;
        }
        case Marks: {
            std::vector<Node> objects;
            for (const Node& m : nodes)
                if (doc[m.at].is_object()) objects.push_back(m);
            if (objects.empty()) objects.push_back(n);
            const Node& m = rng.pick(objects);
            json& o = doc[m.at];
            if (!o.is_object()) o = json::object();
            static const std::vector<json> values = {5, json::array(), "elsewhere.json", "/objects/0", nullptr};
            const char* mark = rng.below(2) ? "$path" : "$file";
            o[mark] = rng.pick(values);
            what = m.at.to_string() + ": " + mark + " = " + o[mark].dump();
            break;
        }
        case SelfCopy: {
            const char* list = objectListKey(doc);
            if (!list || doc[list].empty()) {
                v = json::object({{"include", rel.string()}});
                what = n.at.to_string() + ": now an include of its own file";
                break;
            }
            json& objects = doc[list];
            if (std::string(list) == "templates") {
                // A template that holds a copy of itself, or of one written after it.
                const std::size_t i = rng.below(objects.size());
                const std::size_t j = rng.below(objects.size());
                json& t = objects[i];
                const std::string name = objects[j].is_object() && objects[j].contains("name") && objects[j]["name"].is_string()
                                             ? objects[j]["name"].get<std::string>()
                                             : "Missing";
                if (!t.is_object()) t = json::object({{"name", "T"}});
                if (!t.contains("children") || !t["children"].is_array()) t["children"] = json::array();
                t["children"].push_back({{"instance", name}});
                what = "/templates/" + std::to_string(i) + ": holds a copy of '" + name + "'";
            } else {
                // A fragment (or a scene) that includes itself, once or ten times.
                fs::path self = rel.lexically_relative("scenes");
                const int times = rng.below(2) ? 1 : 10;
                for (int k = 0; k < times; ++k) objects.push_back({{"include", self.string()}});
                what = std::string("/") + list + ": includes " + self.string() + " " + std::to_string(times) + " times" +
                       (isFragment(rel) ? "" : " (a scene)");
            }
            break;
        }
        case CutFile:
        case FileSwap:
        case kKinds: break;
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << render(doc);
    std::printf("%s %s\n", rel.string().c_str(), what.c_str());
    return 0;
}
