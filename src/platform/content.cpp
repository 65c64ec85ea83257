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
    std::vector<Doc> templateDocs;
    std::map<std::string, Doc> sceneDocs;
    std::map<std::string, std::vector<std::string>> resources;
    const PhysicsLayers* layers = nullptr;

    Object* readObject(World& w, const json& j, Object* parent, bool asTemplate, LoadContext& ctx, const std::string& path);
    void readComponent(Object& o, const json& j, LoadContext& ctx, const std::string& path);
    void resolve(World& w, LoadContext& ctx, const std::vector<Object*>& sceneRoots);
    void buildScene(World& w, const Doc& doc, std::vector<std::string>* errors);
};

namespace {

// A fragment's path is read relative to the scene's folder and stays inside it.
bool safeFragmentPath(const fs::path& p) {
    if (p.empty() || p.is_absolute() || p.has_root_name() || p.extension() != ".json") return false;
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

// Splices {"include": FILE} entries of an object list (and of every "children" list
// below it) into the objects of FILE. Objects of a list that holds includes are marked
// with the file and JSON path they were written at, so errors keep naming them.
void expandIncludes(json& list, const fs::path& base, LoadContext& ctx, const std::string& path, int depth) {
    if (!list.is_array()) return;
    bool any = false;
    for (const auto& e : list) any = any || (e.is_object() && e.contains("include"));
    json out = json::array();
    for (size_t i = 0; i < list.size(); ++i) {
        json& e = list[i];
        const std::string ep = path + "/" + std::to_string(i);
        if (!(e.is_object() && e.contains("include"))) {
            if (e.is_object()) {
                if (any && !e.contains("$file")) {
                    e["$file"] = ctx.file;
                    e["$path"] = ep;
                }
                if (e.contains("children"))
                    expandIncludes(e["children"], base, ctx, (e.contains("$path") ? e["$path"].get<std::string>() : ep) + "/children", depth);
            }
            out.push_back(std::move(e));
            continue;
        }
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
        if (depth >= 8) {
            ctx.error(ep + "/include", "fragments nested too deep (an include cycle?)");
            continue;
        }
        LoadContext fctx;
        fctx.file = (base / rel).string();
        fctx.errors = ctx.errors;
        std::string text;
        std::vector<std::string> readErrors;
        if (!readTextFile(fctx.file, text, readErrors)) {
            for (const auto& r : readErrors) ctx.error(ep + "/include", r);
            continue;
        }
        json frag;
        try {
            frag = json::parse(text, nullptr, true, /*ignore_comments=*/true);
        } catch (const json::parse_error& err) {
            fctx.error("", std::string("not valid JSON: ") + err.what());
            continue;
        }
        if (!frag.is_object() || !frag.contains("objects") || !frag["objects"].is_array()) {
            fctx.error("", "a scene fragment is {\"objects\": [object, ...]}");
            continue;
        }
        for (auto it = frag.begin(); it != frag.end(); ++it)
            if (it.key() != "objects") fctx.error("/" + it.key(), "unknown field '" + it.key() + "' of a scene fragment");
        json& objs = frag["objects"];
        expandIncludes(objs, base, fctx, "/objects", depth + 1);
        for (size_t k = 0; k < objs.size(); ++k) {
            if (objs[k].is_object() && !objs[k].contains("$file")) {
                objs[k]["$file"] = fctx.file;
                objs[k]["$path"] = "/objects/" + std::to_string(k);
            }
            out.push_back(std::move(objs[k]));
        }
    }
    list = std::move(out);
}

}  // namespace

bool Content::isFragmentText(const std::string& text) {
    try {
        json j = json::parse(text, nullptr, true, /*ignore_comments=*/true);
        return j.is_object() && j.contains("objects") && !j.contains("name");
    } catch (const json::parse_error&) {
        return false;
    }
}

Content::Content() : impl_(std::make_unique<Impl>()) { impl_->layers = &layers_; }
Content::~Content() = default;

void Content::setResources(const std::string& kind, std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    impl_->resources[kind] = std::move(names);
}

std::vector<std::string> Content::sceneNames() const {
    std::vector<std::string> out;
    for (const auto& [name, doc] : impl_->sceneDocs) out.push_back(name);
    return out;
}

bool Content::loadText(const std::string& fileName, const std::string& text, std::vector<std::string>& errors) {
    json data;
    try {
        data = json::parse(text, nullptr, true, /*ignore_comments=*/true);
    } catch (const json::parse_error& e) {
        errors.push_back(fileName + ": not valid JSON: " + e.what());
        return false;
    }
    LoadContext ctx;
    ctx.file = fileName;
    ctx.errors = &errors;
    size_t before = errors.size();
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
            expandIncludes(data["objects"], fs::path(fileName).parent_path(), ctx, "/objects", 0);
            if (impl_->sceneDocs.count(name)) ctx.error("/name", "scene '" + name + "' is defined twice");
            impl_->sceneDocs[name] = {fileName, data};
        }
    } else if (data.contains("layers")) {
        const json& ls = data["layers"];
        if (!ls.is_array()) {
            ctx.error("/layers", "expected a list of layer names");
        } else {
            layers_.names.clear();
            for (size_t i = 0; i < ls.size(); ++i) {
                if (!ls[i].is_string()) ctx.error("/layers/" + std::to_string(i), "expected a layer name");
                else layers_.names.push_back(ls[i].get<std::string>());
            }
            if (layers_.names.size() > 32) ctx.error("/layers", "at most 32 layers");
        }
        if (data.contains("contacts")) {
            layers_.allContact = false;
            const json& cs = data["contacts"];
            for (size_t i = 0; cs.is_array() && i < cs.size(); ++i) {
                std::string p = "/contacts/" + std::to_string(i);
                if (!cs[i].is_array() || cs[i].size() != 2 || !cs[i][0].is_string() || !cs[i][1].is_string()) {
                    ctx.error(p, "expected a pair of layer names");
                    continue;
                }
                int a = layers_.index(cs[i][0].get<std::string>()), b = layers_.index(cs[i][1].get<std::string>());
                if (a < 0 || b < 0) ctx.error(p, "unknown layer in contact pair");
                else layers_.contacts.emplace_back(a, b);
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
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        errors.push_back(dir + ": no such content folder");
        return false;
    }
    std::vector<std::string> files;
    for (const char* sub : {"", "templates", "scenes"}) {
        fs::path p = fs::path(dir) / sub;
        if (!fs::is_directory(p, ec)) continue;
        for (const auto& e : fs::directory_iterator(p, ec))
            if (e.is_regular_file() && e.path().extension() == ".json") {
                std::string name = e.path().filename().string();
                if (std::string(sub).empty() && name != "physics.json") continue;
                files.push_back(e.path().string());
            }
    }
    std::sort(files.begin(), files.end());
    // physics.json first: objects name their layers.
    std::stable_partition(files.begin(), files.end(), [](const std::string& f) { return f.ends_with("physics.json"); });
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
    if (!type || !type->create) {
        ctx.error(path + "/type", "unknown component type '" + typeName + "'");
        return;
    }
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
        LoadContext& ctx;
        std::string saved;
        ~FileScope() { ctx.file = saved; }
    } scope{ctx, ctx.file};
    std::string path = jsonPath;
    if (j.contains("$file") && j["$file"].is_string() && j.contains("$path") && j["$path"].is_string()) {
        ctx.file = j["$file"].get<std::string>();
        path = j["$path"].get<std::string>();
    }
    static const char* known[] = {"name", "tag", "active", "layer", "position", "rotation", "scale",
                                  "components", "children", "instance", "$file", "$path"};
    for (auto it = j.begin(); it != j.end(); ++it)
        if (std::find(std::begin(known), std::end(known), it.key()) == std::end(known))
            ctx.error(path + "/" + it.key(), "unknown field '" + it.key() + "' of an object");

    Object* o = nullptr;
    if (j.contains("instance")) {
        std::string tname;
        Codec<std::string>::read(j["instance"], tname, ctx, path + "/instance");
        Object* tmpl = w.findTemplate(tname);
        if (!tmpl) {
            ctx.error(path + "/instance", "unknown template '" + tname + "'");
            return nullptr;
        }
        o = &w.instantiate(*tmpl, std::nullopt, std::nullopt, parent);
        o->name = tname;
    } else {
        if (!j.contains("name") || !j["name"].is_string()) {
            ctx.error(path, "an object needs a \"name\"");
            return nullptr;
        }
        o = (asTemplate && !parent) ? &w.createTemplate(j["name"].get<std::string>())
                                    : &w.createObject(j["name"].get<std::string>(), parent);
    }
    if (!parent) ctx.root = asTemplate ? o : nullptr;
    if (j.contains("name") && j["name"].is_string()) o->name = j["name"].get<std::string>();
    if (j.contains("tag")) {
        std::string tag;
        Codec<std::string>::read(j["tag"], tag, ctx, path + "/tag");
        o->setTag(tag);
    }
    if (j.contains("layer")) {
        const json& l = j["layer"];
        if (l.is_number_integer() && l.get<int>() >= 0 && l.get<int>() < 32) o->layer = l.get<int>();
        else if (l.is_string() && layers->index(l.get<std::string>()) >= 0) o->layer = layers->index(l.get<std::string>());
        else ctx.error(path + "/layer", "unknown layer " + l.dump());
    }
    if (j.contains("position")) {
        Vec3 p;
        Codec<Vec3>::read(j["position"], p, ctx, path + "/position");
        o->setLocalPosition(p);
    }
    if (j.contains("rotation")) {
        const json& r = j["rotation"];
        if (r.is_number()) o->setLocalRotation(Quat::fromZ(r.get<float>()));
        else {
            Vec3 e;
            Codec<Vec3>::read(r, e, ctx, path + "/rotation");
            o->setLocalEulerAngles(e);
        }
    }
    if (j.contains("scale")) {
        const json& s = j["scale"];
        if (s.is_number()) o->setLocalScale({s.get<float>(), s.get<float>(), s.get<float>()});
        else {
            Vec3 v{1, 1, 1};
            Codec<Vec3>::read(s, v, ctx, path + "/scale");
            o->setLocalScale(v);
        }
    }
    if (j.contains("components")) {
        const json& cs = j["components"];
        if (!cs.is_array()) ctx.error(path + "/components", "expected a list of components");
        else
            for (size_t i = 0; i < cs.size(); ++i) readComponent(*o, cs[i], ctx, path + "/components/" + std::to_string(i));
    }
    if (j.contains("children")) {
        const json& ch = j["children"];
        if (!ch.is_array()) ctx.error(path + "/children", "expected a list of objects");
        else
            for (size_t i = 0; i < ch.size(); ++i)
                readObject(w, ch[i], o, asTemplate, ctx, path + "/children/" + std::to_string(i));
    }
    if (j.contains("active")) {
        bool on = true;
        Codec<bool>::read(j["active"], on, ctx, path + "/active");
        o->setActive(on);
    }
    if (!parent) ctx.root = nullptr;
    return o;
}

void Content::Impl::resolve(World& w, LoadContext& ctx, const std::vector<Object*>& sceneRoots) {
    const std::string sceneFile = ctx.file;
    for (auto& f : ctx.fixups) {
        ctx.file = f.file.empty() ? sceneFile : f.file;
        Object* target = nullptr;
        if (!f.templateName.empty()) {
            target = w.findTemplate(f.templateName);
            if (!target) {
                ctx.error(f.jsonPath, "dangling reference: no template '" + f.templateName + "'");
                continue;
            }
        } else if (f.root) {
            target = f.objectPath.empty() ? f.root : f.root->findChild(f.objectPath);
        } else {
            std::string_view p = f.objectPath;
            auto slash = p.find('/');
            std::string_view head = p.substr(0, slash);
            for (Object* r : sceneRoots)
                if (r->name == head) {
                    target = slash == std::string_view::npos ? r : r->findChild(p.substr(slash + 1));
                    if (target) break;
                }
        }
        if (!target) {
            ctx.error(f.jsonPath, "dangling reference: no object '" + f.objectPath + "'");
            continue;
        }
        if (f.accept && !f.accept(target)) {
            ctx.error(f.jsonPath, "'" + (f.objectPath.empty() ? target->name : f.objectPath) + "' is not " + f.wanted);
            continue;
        }
        f.assign(target);
    }
    ctx.file = sceneFile;
    ctx.fixups.clear();
}

bool Content::install(World& w, std::vector<std::string>& errors) {
    size_t before = errors.size();
    // Templates first, all of them, so they can refer to each other.
    std::vector<LoadContext> contexts;
    for (const auto& doc : impl_->templateDocs) {
        LoadContext ctx;
        ctx.file = doc.file;
        ctx.errors = &errors;
        ctx.world = &w;
        ctx.resources = &impl_->resources;
        const json& list = doc.data["templates"];
        for (size_t i = 0; i < list.size(); ++i) impl_->readObject(w, list[i], nullptr, true, ctx, "/templates/" + std::to_string(i));
        contexts.push_back(std::move(ctx));
    }
    for (auto& ctx : contexts) impl_->resolve(w, ctx, {});
    // Scenes are built each time they load.
    for (const auto& [name, doc] : impl_->sceneDocs) {
        const Impl::Doc* d = &doc;
        Impl* impl = impl_.get();
        w.registerScene(name, [impl, d](World& world) { impl->buildScene(world, *d, nullptr); });
    }
    return errors.size() == before;
}

void Content::Impl::buildScene(World& w, const Doc& doc, std::vector<std::string>* errors) {
    LoadContext ctx;
    ctx.file = doc.file;
    ctx.errors = errors;
    ctx.world = &w;
    ctx.resources = &resources;
    std::vector<Object*> roots;
    const json& list = doc.data["objects"];
    for (size_t i = 0; i < list.size(); ++i)
        if (Object* o = readObject(w, list[i], nullptr, false, ctx, "/objects/" + std::to_string(i))) roots.push_back(o);
    resolve(w, ctx, roots);
}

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
