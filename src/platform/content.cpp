/*
 * Turns JSON text into the templates and scenes of a World, gathering errors with their file and
 * JSON path instead of stopping at the first. Loading parses files, files them by kind in shared
 * tables and splices fragments into scene lists, without touching a World. install then builds the
 * templates, resolves their references and registers a builder for each scene, so it runs after
 * loading and before any scene that copies those templates. Building takes two passes: readObject
 * makes the objects, then resolve fills in the references between them.
 */
#include "platform/content.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/data_reader.h"
#include "platform/reflect.h"
#include "platform/scene.h"

namespace engine {

namespace fs = std::filesystem;

// Linear search in which the first of two equal names wins. Callers test for a result below zero
// to report an unknown layer.
int PhysicsLayers::index(const std::string& name) const {
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    return -1;
}

struct Content::Impl {
    struct Doc {
        std::string file;
        json data;
    };
    // Kept in load order, and install reads them in that order. It matters for "instance", which
    // copies at once and so needs its template already in the world; references wait for resolve
    // and may point at later templates.
    std::vector<Doc> templateDocs;
    // A std::map keeps a Doc at the same address while others are added, which the Doc pointers
    // captured in install depend on.
    std::map<std::string, Doc> sceneDocs;
    std::map<std::string, std::vector<std::string>> resources;
    PhysicsLayers layers;

    // Returns nullptr, with the reason reported, when the object could not be made. Callers then
    // go on with the next entry, so one bad object does not hide errors in its siblings.
    Object* readObject(World& w, const json& j, Object* parent, bool asTemplate, LoadContext& ctx, const std::string& path);
    // The steps of readObject: the object made (a template's copy or a new one), then its
    // placement, then what it holds.
    Object* copyTemplate(World& w, const json& j, Object* parent, bool asTemplate, LoadContext& ctx,
                         const std::string& path, int depth);
    Object* createNamed(World& w, const json& j, Object* parent, bool asTemplate, LoadContext& ctx,
                        const std::string& path, int depth);
    void readPlacement(Object& o, const json& j, LoadContext& ctx, const std::string& path);
    void readContents(World& w, Object& o, const json& j, bool asTemplate, LoadContext& ctx, const std::string& path);
    void readComponent(Object& o, const json& j, LoadContext& ctx, const std::string& path);
    void resolve(World& w, LoadContext& ctx, const std::vector<Object*>& sceneRoots);
    void buildScene(World& w, const Doc& doc, std::vector<std::string>* errors);
};

namespace {

// A fragment's path is read relative to the scene's folder and stays inside it.
bool safeFragmentPath(const fs::path& p) {
    // has_root_name catches a drive-relative path such as C:x.json on Windows, which is_absolute
    // does not. "parts/door.json" passes; "../door.json" is refused by the loop below.
    if (p.empty() || p.is_absolute() || p.has_root_name() || p.extension() != ".json") return false;
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

// Keys the loader writes into spliced objects; content never may.
constexpr const char* kFileMark = "$file";
constexpr const char* kPathMark = "$path";

// Reports (and drops) the loader's own marks wherever a file wrote them, so that the ones
// left are ours and always strings.
void rejectMarks(json& j, LoadContext& ctx, const std::string& path) {
    if (j.is_object()) {
        for (const char* mark : {kFileMark, kPathMark})
            if (j.contains(mark)) {
                ctx.error(path + "/" + mark, std::string("unknown field '") + mark + "'");
                // Erased before the loop below starts, because erasing a member while iterating
                // over the object would invalidate the iterator.
                j.erase(mark);
            }
        for (auto it = j.begin(); it != j.end(); ++it) rejectMarks(it.value(), ctx, path + "/" + DataReader::key(it.key()));
    } else if (j.is_array()) {
        for (size_t i = 0; i < j.size(); ++i) rejectMarks(j[i], ctx, path + "/" + std::to_string(i));
    }
}

// What one scene's fragments may add up to: a fragment that includes itself (or a chain
// of them that fans out) must end in an error, not in millions of copies.
struct IncludeBudget {
    // Begins with the scene file itself, so its size is one more than the number of fragments
    // open.
    std::vector<std::string> chain;  // files being spliced, outermost first
    int includes = 0;
    // Text of the fragments read so far, counted again for each repeated include. The scene's own
    // text is not part of it.
    std::size_t bytes = 0;
    static constexpr int kMaxDepth = 8;
    static constexpr int kMaxIncludes = 256;
    static constexpr std::size_t kMaxBytes = kMaxContentFileBytes;
};

// Purely lexical, so "scenes/./a.json" and "scenes/a.json" compare equal in the include chain
// without touching the disk. Symbolic links are not followed here.
std::string normalFile(const fs::path& p) { return p.lexically_normal().string(); }

// Splices {"include": FILE} entries of an object list (and of every "children" list
// below it) into the objects of FILE. Objects of a list that holds includes are marked
// with the file and JSON path they were written at, so errors keep naming them.
void expandIncludes(json& list, const fs::path& base, LoadContext& ctx, const std::string& path, IncludeBudget& budget) {
    // A "children" value of the wrong type is left as it stands; readContents reports it when the
    // object is built.
    if (!list.is_array()) return;
    bool any = false;
    // Marks are needed only where a splice shifts the positions. In [A, include of two objects,
    // B], B is written at index 2 but ends up at index 3, so its index after splicing would name
    // the wrong place.
    for (const auto& e : list) any = any || (e.is_object() && e.contains("include"));
    json out = json::array();
    for (size_t i = 0; i < list.size(); ++i) {
        json& e = list[i];
        const std::string ep = path + "/" + std::to_string(i);
        if (!(e.is_object() && e.contains("include"))) {
            if (e.is_object()) {
                if (any && !e.contains(kFileMark)) {
                    e[kFileMark] = ctx.file;
                    e[kPathMark] = ep;
                }
                if (e.contains("children"))
                    expandIncludes(e["children"], base, ctx,
                                   (e.contains(kPathMark) ? e[kPathMark].get<std::string>() : ep) + "/children", budget);
            }
            out.push_back(std::move(e));
            continue;
        }
        // Reported without skipping the entry: the fragment is still spliced, so errors inside it
        // show up in the same run.
        if (e.size() != 1) ctx.error(ep, "an include takes no other fields");
        if (!e["include"].is_string()) {
            ctx.error(ep + "/include", "expected the path of a scene fragment");
            continue;
        }
        const fs::path rel(e["include"].get<std::string>());
        if (!safeFragmentPath(rel)) {
            ctx.error(ep + "/include", "'" + rel.string() + "' is not a .json path inside the scenes folder");
            continue;
        }
        // A context of the fragment's own that shares the error list: mistakes inside the fragment
        // are reported under its name, while a bad path or an unreadable file is reported through
        // ctx at the include.
        LoadContext fctx;
        fctx.file = normalFile(base / rel);
        fctx.errors = ctx.errors;
        // The chain holds just the files open at this moment, so including one fragment twice side
        // by side is allowed, while including a file that is still being spliced is not.
        if (std::find(budget.chain.begin(), budget.chain.end(), fctx.file) != budget.chain.end()) {
            std::string cycle;
            for (const auto& f : budget.chain) cycle += fs::path(f).filename().string() + " -> ";
            ctx.error(ep + "/include", "an include cycle: " + cycle + rel.filename().string());
            continue;
        }
        // The chain counts the scene, so its size is 1 for an include written in the scene. Inside
        // the eighth nested fragment it is 9, and a further include is refused.
        if (static_cast<int>(budget.chain.size()) > IncludeBudget::kMaxDepth) {
            ctx.error(ep + "/include", "fragments nested more than " + std::to_string(IncludeBudget::kMaxDepth) + " deep");
            continue;
        }
        // Counted before the file is read, so includes that fail later use up the budget too. The
        // 256th is accepted and the 257th refused.
        if (++budget.includes > IncludeBudget::kMaxIncludes) {
            ctx.error(ep + "/include", "more than " + std::to_string(IncludeBudget::kMaxIncludes) + " includes in one scene");
            continue;
        }
        std::string text;
        std::vector<std::string> readErrors;
        if (!readTextFile(fctx.file, text, readErrors)) {
            for (const auto& r : readErrors) ctx.error(ep + "/include", r);
            continue;
        }
        // Added after reading but checked before parsing, so the file that crosses the limit costs
        // one read and no JSON tree.
        budget.bytes += text.size();
        if (budget.bytes > IncludeBudget::kMaxBytes) {
            ctx.error(ep + "/include", "the scene's fragments add up to more than " +
                                           std::to_string(IncludeBudget::kMaxBytes >> 20) + " MB");
            continue;
        }
        json frag;
        std::string why;
        if (!parseJson(text, frag, why)) {
            fctx.error("", "not valid JSON: " + why);
            continue;
        }
        if (!frag.is_object() || !frag.contains("objects") || !frag["objects"].is_array()) {
            fctx.error("", "a scene fragment is {\"objects\": [object, ...]}");
            continue;
        }
        for (auto it = frag.begin(); it != frag.end(); ++it)
            if (it.key() != "objects") fctx.error("/" + it.key(), "unknown field '" + it.key() + "' of a scene fragment");
        json& objs = frag["objects"];
        // Has to come before expandIncludes, which writes genuine marks into these same objects;
        // afterwards the two could not be told apart.
        rejectMarks(objs, fctx, "/objects");
        budget.chain.push_back(fctx.file);
        // base is passed on unchanged, so an include inside a fragment is also relative to the
        // scene's folder, not to the fragment's own.
        expandIncludes(objs, base, fctx, "/objects", budget);
        budget.chain.pop_back();
        for (size_t k = 0; k < objs.size(); ++k) {
            // If the fragment's list held includes, its objects were marked in the call above with
            // the positions they were written at. Those marks must win, since k counts positions
            // after splicing.
            if (objs[k].is_object() && !objs[k].contains(kFileMark)) {
                objs[k][kFileMark] = fctx.file;
                objs[k][kPathMark] = "/objects/" + std::to_string(k);
            }
            out.push_back(std::move(objs[k]));
        }
    }
    // Replaced as a whole at the end, because the loop still reads list by its old indexes.
    // Includes that failed leave nothing behind.
    list = std::move(out);
}

// Objects above `o`, and the height of the tree under it (without recursing).
int depthOf(const Object* o) {
    // Counts o itself: nullptr gives 0 and a root gives 1. Called with the parent, it therefore
    // yields the number of objects above a new one.
    int d = 0;
    for (; o; o = o->parent()) ++d;
    return d;
}

// The root alone has height 1 and count 1. The pair is copied out of the stack before pop_back,
// since the pushes below may reuse its storage.
void measureTree(const Object& root, int& height, long long& count) {
    std::vector<std::pair<const Object*, int>> stack{{&root, 1}};
    height = 0;
    count = 0;
    while (!stack.empty()) {
        auto [o, d] = stack.back();
        stack.pop_back();
        ++count;
        height = std::max(height, d);
        for (const Object* c : o->children()) stack.push_back({c, d + 1});
    }
}

}  // namespace

// A "name" beside "objects" makes the text a scene instead. Text that does not parse gives false
// and its reason is dropped.
bool Content::isFragmentText(const std::string& text) {
    json j;
    std::string why;
    return parseJson(text, j, why) && j.is_object() && j.contains("objects") && !j.contains("name");
}

Content::Content() : impl_(std::make_shared<Impl>()) {}
Content::~Content() = default;

const PhysicsLayers& Content::layers() const { return impl_->layers; }

// Replaces the whole list of that kind. Contexts point at this map instead of copying it, so
// scenes built later see a new list, while templates see what was set when install read them.
void Content::setResources(const std::string& kind, std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    impl_->resources[kind] = std::move(names);
}

std::vector<std::string> Content::sceneNames() const {
    std::vector<std::string> out;
    for (const auto& [name, doc] : impl_->sceneDocs) out.push_back(name);
    return out;
}

// The kind of file follows from the first of "templates", "objects" and "layers" that is present,
// in that order. Data may be stored even when an error was reported, so the caller has to look at
// the result before going on.
bool Content::loadText(const std::string& fileName, const std::string& text, std::vector<std::string>& errors) {
    json data;
    std::string why;
    if (!parseJson(text, data, why)) {
        errors.push_back(fileName + ": not valid JSON: " + why);
        return false;
    }
    LoadContext ctx;
    ctx.file = fileName;
    ctx.errors = &errors;
    // The list may already hold errors from other files, so success means that this call added
    // none. Taken before rejectMarks, whose reports count as well.
    size_t before = errors.size();
    rejectMarks(data, ctx, "");
    if (!data.is_object()) {
        ctx.error("", "expected an object with \"templates\", \"name\"/\"objects\" or \"layers\"");
        return false;
    }
    if (data.contains("templates")) {
        for (auto it = data.begin(); it != data.end(); ++it)
            if (it.key() != "templates") ctx.error("/" + it.key(), "unknown field '" + it.key() + "' of a template file");
        if (!data["templates"].is_array()) ctx.error("/templates", "expected a list of objects");
        else impl_->templateDocs.push_back({fileName, data});
    } else if (data.contains("objects")) {
        for (auto it = data.begin(); it != data.end(); ++it)
            if (it.key() != "objects" && it.key() != "name")
                ctx.error("/" + it.key(), "unknown field '" + it.key() + "' of a scene file");
        if (!data.contains("name") || !data["name"].is_string()) ctx.error("/name", "a scene needs a name");
        else if (!data["objects"].is_array()) ctx.error("/objects", "expected a list of objects");
        else {
            std::string name = data["name"].get<std::string>();
            IncludeBudget budget;
            // With the scene's own file first in the chain, a fragment that includes the scene
            // again is caught as a cycle.
            budget.chain.push_back(normalFile(fileName));
            expandIncludes(data["objects"], fs::path(fileName).parent_path(), ctx, "/objects", budget);
            if (impl_->sceneDocs.count(name)) ctx.error("/name", "scene '" + name + "' is defined twice");
            impl_->sceneDocs[name] = {fileName, data};
        }
    } else if (data.contains("layers")) {
        const json& ls = data["layers"];
        if (!ls.is_array()) {
            ctx.error("/layers", "expected a list of layer names");
        } else {
            impl_->layers.names.clear();
            for (size_t i = 0; i < ls.size(); ++i) {
                if (!ls[i].is_string()) ctx.error("/layers/" + std::to_string(i), "expected a layer name");
                else impl_->layers.names.push_back(ls[i].get<std::string>());
            }
            // Matches readPlacement, which accepts layer numbers from 0 to 31.
            if (impl_->layers.names.size() > 32) ctx.error("/layers", "at most 32 layers");
        }
        if (data.contains("contacts")) {
            // The key alone clears the flag, so an empty "contacts" list leaves no pair at all,
            // unlike a file without the key.
            impl_->layers.allContact = false;
            const json& cs = data["contacts"];
            for (size_t i = 0; cs.is_array() && i < cs.size(); ++i) {
                std::string p = "/contacts/" + std::to_string(i);
                if (!cs[i].is_array() || cs[i].size() != 2 || !cs[i][0].is_string() || !cs[i][1].is_string()) {
                    ctx.error(p, "expected a pair of layer names");
                    continue;
                }
                // Looked up in the names just read above, so "layers" has to be handled first.
                // With layers A, B, C the pair [A, C] is stored as (0, 2).
                int a = impl_->layers.index(cs[i][0].get<std::string>()), b = impl_->layers.index(cs[i][1].get<std::string>());
                if (a < 0 || b < 0) ctx.error(p, "unknown layer in contact pair");
                else impl_->layers.contacts.emplace_back(a, b);
            }
        }
    } else {
        ctx.error("", "expected \"templates\", \"objects\" or \"layers\"");
    }
    return errors.size() == before;
}

bool Content::loadFile(const std::string& path, std::vector<std::string>& errors) {
    std::string text;
    return readTextFile(path, text, errors) && loadText(path, text, errors);
}

bool Content::loadDirectory(const std::string& dir, std::vector<std::string>& errors) {
    size_t before = errors.size();
    if (!isFolder(dir, errors, "no such content folder")) return false;
    std::error_code ec;
    std::vector<std::string> files;
    // Optional, unlike the two folders. symlink_status looks at the link itself, so a link to a
    // missing file still counts as present and ends in a read error instead of being skipped
    // silently.
    if (fs::exists(fs::symlink_status(fs::path(dir) / "physics.json", ec))) files.push_back((fs::path(dir) / "physics.json").string());
    // Both folders must be there and readable: a missing or looping one is an error, not an empty game.
    for (const char* sub : {"templates", "scenes"}) {
        std::vector<std::string> found;
        jsonFilesIn((fs::path(dir) / sub).string(), found, errors);
        files.insert(files.end(), found.begin(), found.end());
    }
    // Gives the same load order whatever order the folders were listed in. That order decides
    // which of two equally named templates counts as the first.
    std::sort(files.begin(), files.end());
    // physics.json first: objects name their layers.
    std::stable_partition(files.begin(), files.end(), [](const std::string& f) { return f.ends_with("physics.json"); });
    // The result is ignored on purpose: the remaining files are still read, and the error count
    // below tells whether one failed.
    for (const auto& f : files) loadFile(f, errors);
    return errors.size() == before;
}

void Content::Impl::readComponent(Object& o, const json& j, LoadContext& ctx, const std::string& path) {
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) {
        ctx.error(path, "a component needs a \"type\"");
        return;
    }
    std::string typeName = j["type"].get<std::string>();
    const TypeInfo* type = TypeRegistry::instance().find(typeName);
    // A registered type without a create function cannot be made from content, so it is reported
    // like an unknown one.
    if (!type || !type->create) {
        ctx.error(path + "/type", "unknown component type '" + typeName + "'");
        return;
    }
    // Added before its fields are read, so a bad field is reported but the component stays on the
    // object with its other fields set.
    Component& c = o.addComponent(*type);
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        std::string fp = path + "/" + key;
        if (key == "type") continue;
        if (key == "enabled") {
            bool on = true;
            Codec<bool>::read(it.value(), on, ctx, fp);
            c.setEnabled(on);
            continue;
        }
        const FieldInfo* f = type->field(key);
        if (!f) {
            ctx.error(fp, "unknown field '" + key + "' of " + typeName);
            continue;
        }
        f->read(c, JsonRef{&it.value()}, ctx, fp);
    }
}

Object* Content::Impl::readObject(World& w, const json& j, Object* parent, bool asTemplate, LoadContext& ctx,
                                  const std::string& jsonPath) {
    if (!j.is_object()) {
        ctx.error(jsonPath, "expected an object");
        return nullptr;
    }
    // An object spliced in from a fragment reports under the fragment's name.
    struct FileScope {
        // Restores the file name on each way out, the early returns included. Without it, siblings
        // read after a fragment's object would be reported under that fragment.
        LoadContext& ctx;
        std::string saved;
        ~FileScope() { ctx.file = saved; }
    } scope{ctx, ctx.file};
    std::string path = jsonPath;
    if (j.contains(kFileMark) && j[kFileMark].is_string() && j.contains(kPathMark) && j[kPathMark].is_string()) {
        ctx.file = j[kFileMark].get<std::string>();
        path = j[kPathMark].get<std::string>();
    }
    static const char* known[] = {"name", "tag", "active", "layer", "position", "rotation", "scale",
                                  "components", "children", "instance", "$file", "$path"};
    for (auto it = j.begin(); it != j.end(); ++it)
        if (std::find(std::begin(known), std::end(known), it.key()) == std::end(known))
            ctx.error(path + "/" + it.key(), "unknown field '" + it.key() + "' of an object");

    // 1 for a root, 2 for its child, and so on.
    const int depth = depthOf(parent) + 1;
    Object* o = j.contains("instance") ? copyTemplate(w, j, parent, asTemplate, ctx, path, depth)
                                       : createNamed(w, j, parent, asTemplate, ctx, path, depth);
    if (!o) return nullptr;
    // Set for the time a template's tree is being read, so that copyTemplate can recognise a
    // template trying to hold itself. For scene objects it stays null.
    if (!parent) ctx.root = asTemplate ? o : nullptr;
    // Matters for copies, which arrive bearing the template's name; an object from createNamed
    // already has this one.
    if (j.contains("name") && j["name"].is_string()) o->name = j["name"].get<std::string>();
    readPlacement(*o, j, ctx, path);
    readContents(w, *o, j, asTemplate, ctx, path);
    // Read after components and children, so the switch is applied to the object once its contents
    // are in place.
    if (j.contains("active")) {
        bool on = true;
        Codec<bool>::read(j["active"], on, ctx, path + "/active");
        o->setActive(on);
    }
    if (!parent) ctx.root = nullptr;
    return o;
}

// "instance": a copy of a template, within the depth and object budgets.
Object* Content::Impl::copyTemplate(World& w, const json& j, Object* parent, bool asTemplate, LoadContext& ctx,
                                    const std::string& path, int depth) {
    std::string tname;
    Codec<std::string>::read(j["instance"], tname, ctx, path + "/instance");
    Object* tmpl = w.findTemplate(tname);
    if (!tmpl) {
        ctx.error(path + "/instance", "unknown template '" + tname + "'");
        return nullptr;
    }
    // The root is in the world before its children are read, so findTemplate could return the
    // half-built template. Copying it here would put a partial copy into itself.
    if (asTemplate && tmpl == ctx.root) {
        ctx.error(path + "/instance", "template '" + tname + "' cannot hold a copy of itself");
        return nullptr;
    }
    int height = 0;
    long long count = 0;
    measureTree(*tmpl, height, count);
    // The copy's root sits at depth, so its lowest level is depth - 1 + height. At depth 3 a
    // template of height 4 fills levels 3 to 6.
    if (depth - 1 + height > LoadContext::kMaxObjectDepth) {
        ctx.error(path + "/instance", "a copy of '" + tname + "' here nests objects more than " +
                                          std::to_string(LoadContext::kMaxObjectDepth) + " deep");
        return nullptr;
    }
    // Charged by the size of the whole copy before it is made, because nested copies multiply: ten
    // copies of a 10-object template under one root make 101 objects, and ten of those under
    // another root make 1011.
    if ((ctx.objectBudget -= count) < 0) {
        ctx.error(path + "/instance", "more than " + std::to_string(LoadContext::kMaxObjectsPerBuild) +
                                          " objects in one file (copies of copies?)");
        return nullptr;
    }
    Object* o = &w.instantiate(*tmpl, std::nullopt, std::nullopt, parent);
    // Reference paths go by name, so a copy answers to its template's name unless its entry gives
    // a "name" of its own, which readObject applies afterwards.
    o->name = tname;
    return o;
}

// A new object of its "name" (a template when it is a template file's root).
Object* Content::Impl::createNamed(World& w, const json& j, Object* parent, bool asTemplate, LoadContext& ctx,
                                   const std::string& path, int depth) {
    // The checks come before anything is created, so a refused object leaves nothing in the world.
    if (!j.contains("name") || !j["name"].is_string()) {
        ctx.error(path, "an object needs a \"name\"");
        return nullptr;
    }
    if (depth > LoadContext::kMaxObjectDepth) {
        ctx.error(path, "objects nested more than " + std::to_string(LoadContext::kMaxObjectDepth) + " deep");
        return nullptr;
    }
    if (--ctx.objectBudget < 0) {
        ctx.error(path, "more than " + std::to_string(LoadContext::kMaxObjectsPerBuild) + " objects in one file");
        return nullptr;
    }
    // Just the root of a template entry becomes a template. Objects below it are ordinary ones
    // tied to it through parent.
    return (asTemplate && !parent) ? &w.createTemplate(j["name"].get<std::string>())
                                   : &w.createObject(j["name"].get<std::string>(), parent);
}

// Tag, layer and the local transform.
void Content::Impl::readPlacement(Object& o, const json& j, LoadContext& ctx, const std::string& path) {
    // Keys that are absent leave the object as it is, so an instance entry overrides only the
    // parts of its template that it mentions.
    if (j.contains("tag")) {
        std::string tag;
        Codec<std::string>::read(j["tag"], tag, ctx, path + "/tag");
        o.setTag(tag);
    }
    if (j.contains("layer")) {
        const json& l = j["layer"];
        // Starts out of range, so it is valid only once wholeNumber has filled it in. A layer may
        // be given as a number or by name.
        int n = -1;
        if (l.is_number() && wholeNumber(l, n) && n >= 0 && n < 32) o.layer = n;
        else if (l.is_string() && layers.index(l.get<std::string>()) >= 0) o.layer = layers.index(l.get<std::string>());
        else ctx.error(path + "/layer", "unknown layer " + l.dump());
    }
    if (j.contains("position")) {
        Vec3 p;
        Codec<Vec3>::read(j["position"], p, ctx, path + "/position");
        o.setLocalPosition(p);
    }
    if (j.contains("rotation")) {
        const json& r = j["rotation"];
        // A single number turns the object about z, the usual case in a flat scene; otherwise the
        // value is read as three Euler angles.
        if (r.is_number()) {
            float z = 0;
            Codec<float>::read(r, z, ctx, path + "/rotation");
            o.setLocalRotation(Quat::fromZ(z));
        } else {
            Vec3 e;
            Codec<Vec3>::read(r, e, ctx, path + "/rotation");
            o.setLocalEulerAngles(e);
        }
    }
    if (j.contains("scale")) {
        const json& s = j["scale"];
        if (s.is_number()) {
            // One number scales the three axes alike: 2 gives {2, 2, 2}.
            float k = 1;
            Codec<float>::read(s, k, ctx, path + "/scale");
            o.setLocalScale({k, k, k});
        } else {
            Vec3 v{1, 1, 1};
            Codec<Vec3>::read(s, v, ctx, path + "/scale");
            o.setLocalScale(v);
        }
    }
}

// Its components, then its children.
void Content::Impl::readContents(World& w, Object& o, const json& j, bool asTemplate, LoadContext& ctx,
                                 const std::string& path) {
    if (j.contains("components")) {
        const json& cs = j["components"];
        if (!cs.is_array()) ctx.error(path + "/components", "expected a list of components");
        else
            for (size_t i = 0; i < cs.size(); ++i) readComponent(o, cs[i], ctx, path + "/components/" + std::to_string(i));
    }
    // For a copy, these children are added to those that came with the template. Each call passes
    // the object as parent, which is how depth and budget checks reach down the tree.
    if (j.contains("children")) {
        const json& ch = j["children"];
        if (!ch.is_array()) ctx.error(path + "/children", "expected a list of objects");
        else
            for (size_t i = 0; i < ch.size(); ++i)
                readObject(w, ch[i], &o, asTemplate, ctx, path + "/children/" + std::to_string(i));
    }
}

// Runs when the objects a reference may name exist, so references can point forward as well as
// back. A reference that fails is reported and left unassigned, and the rest are still tried.
void Content::Impl::resolve(World& w, LoadContext& ctx, const std::vector<Object*>& sceneRoots) {
    const std::string sceneFile = ctx.file;
    for (auto& f : ctx.fixups) {
        // Fixups outlive the FileScope of the object that held them, so each brings the name of
        // its fragment; an empty one belongs to the main file.
        ctx.file = f.file.empty() ? sceneFile : f.file;
        Object* target = nullptr;
        if (!f.templateName.empty()) {
            target = w.findTemplate(f.templateName);
            if (!target) {
                ctx.error(f.jsonPath, "dangling reference: no template '" + f.templateName + "'");
                continue;
            }
        } else if (f.root) {
            // A reference inside a template is looked up below that template's own root, and an
            // empty path means the root itself.
            target = f.objectPath.empty() ? f.root : f.root->findChild(f.objectPath);
        } else {
            std::string_view p = f.objectPath;
            // The first part names a scene root and the rest a path below it: "Hud/Panel/Title"
            // looks for "Panel/Title" under "Hud". Without a slash, find gives npos and head is
            // the whole path.
            auto slash = p.find('/');
            std::string_view head = p.substr(0, slash);
            for (Object* r : sceneRoots)
                if (r->name == head) {
                    target = slash == std::string_view::npos ? r : r->findChild(p.substr(slash + 1));
                    // Several roots may share a name, so the search goes on until one of them has
                    // the wanted child.
                    if (target) break;
                }
        }
        if (!target) {
            ctx.error(f.jsonPath, "dangling reference: no object '" + f.objectPath + "'");
            continue;
        }
        // Checked before assigning, so an object that exists but is of the wrong kind is reported
        // and not stored. accept may be empty, and then any object will do.
        if (f.accept && !f.accept(target)) {
            ctx.error(f.jsonPath, "'" + (f.objectPath.empty() ? target->name : f.objectPath) + "' is not " + f.wanted);
            continue;
        }
        f.assign(target);
    }
    ctx.file = sceneFile;
    // These references are settled; resolving the context again must not assign or report them
    // twice.
    ctx.fixups.clear();
}

bool Content::install(World& w, std::vector<std::string>& errors) {
    size_t before = errors.size();
    // Templates first, all of them, so they can refer to each other.
    std::vector<LoadContext> contexts;
    std::map<std::string, std::string> definedIn;  // template name -> its file
    for (const auto& doc : impl_->templateDocs) {
        // One context a file, so the object budget covers the templates of one file together.
        LoadContext ctx;
        ctx.file = doc.file;
        ctx.errors = &errors;
        ctx.world = &w;
        ctx.resources = &impl_->resources;
        const json& list = doc.data["templates"];
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string at = "/templates/" + std::to_string(i);
            // A second template of a name would never be found: every copy would be of the first.
            if (list[i].is_object() && list[i].contains("name") && list[i]["name"].is_string()) {
                const std::string name = list[i]["name"].get<std::string>();
                auto [first, isNew] = definedIn.emplace(name, doc.file);
                if (!isNew) {
                    ctx.error(at + "/name", "template '" + name + "' is defined twice (first in " +
                                                fs::path(first->second).filename().string() + ")");
                    continue;
                }
            }
            impl_->readObject(w, list[i], nullptr, true, ctx, at);
        }
        // Kept until the last file is read, because a reference in the first file may name a
        // template in the last.
        contexts.push_back(std::move(ctx));
    }
    // No scene roots are passed: a template can refer to templates and to objects below its own
    // root, and a path into a scene is reported as dangling.
    for (auto& ctx : contexts) impl_->resolve(w, ctx, {});
    // Scenes are built each time they load.
    // Each builder holds a share of what was read: the world may outlive this Content.
    for (const auto& [name, doc] : impl_->sceneDocs) {
        // Points into the table owned by impl_, so it is valid as long as the share captured
        // beside it is held.
        const Impl::Doc* d = &doc;
        // Builds started by the world get no error list. checkScenes runs the same buildScene with
        // one, which is where mistakes in scenes are collected.
        w.registerScene(name, [impl = impl_, d](World& world) { impl->buildScene(world, *d, nullptr); });
    }
    return errors.size() == before;
}

// Needs the templates in the world already, since copyTemplate looks them up there. The context is
// new for each build, so budget and fixups start afresh.
void Content::Impl::buildScene(World& w, const Doc& doc, std::vector<std::string>* errors) {
    LoadContext ctx;
    ctx.file = doc.file;
    ctx.errors = errors;
    ctx.world = &w;
    ctx.resources = &resources;
    std::vector<Object*> roots;
    const json& list = doc.data["objects"];
    // Objects that could not be made are left out of roots, so resolve searches real objects only.
    for (size_t i = 0; i < list.size(); ++i)
        if (Object* o = readObject(w, list[i], nullptr, false, ctx, "/objects/" + std::to_string(i))) roots.push_back(o);
    resolve(w, ctx, roots);
}

// Builds each scene in turn between beginBuild and abortBuild, just to collect its errors. It has
// to follow install, or copies of templates would be reported as unknown.
bool Content::checkScenes(World& w, std::vector<std::string>& errors) {
    size_t before = errors.size();
    for (const auto& [name, doc] : impl_->sceneDocs) {
        w.beginBuild();
        impl_->buildScene(w, doc, &errors);
        w.abortBuild();
    }
    return errors.size() == before;
}

}  // namespace engine
