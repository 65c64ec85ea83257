#pragma once
// Scenes and templates from JSON files under content/ (comments allowed).
//
//   content/templates/*.json   {"templates": [object, ...]}
//   content/scenes/*.json      {"name": "sc_Game", "objects": [object, ...]}
//   content/physics.json       {"layers": [...], "contacts": [["A", "B"], ...]}
//
// An object: {"name", "tag", "active", "layer", "position", "rotation", "scale",
// "components": [{"type": "Registered", "enabled": true, <settings>...}], "children": [...]}
// or {"instance": "TemplateName", <the same keys, overriding>} for a copy of a template.
//
// A scene may be split into fragments: {"include": "sc_Menu/missions.json"} in any list
// of a scene's objects (its "objects" or an object's "children") is replaced by the
// objects of that file, {"objects": [object, ...]}, read relative to the scene's folder.
// References by path are resolved over the whole spliced scene; errors name the fragment.
// Every problem is reported with the file and the JSON path; nothing half-loaded runs.
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class World;
class Object;

struct PhysicsLayers {
    std::vector<std::string> names{"Default"};
    std::vector<std::pair<int, int>> contacts;  // pairs of layers that touch; empty: all do
    bool allContact = true;
    int index(const std::string& name) const;
};

class Content {
public:
    Content();
    ~Content();

    // Reads every file under `dir`; returns false (with errors) when any is malformed.
    bool loadDirectory(const std::string& dir, std::vector<std::string>& errors);
    // Reads one file of either kind (tests, `check-content FILE`).
    bool loadFile(const std::string& path, std::vector<std::string>& errors);
    // Adds a scene or template set from text, as if read from `fileName`.
    bool loadText(const std::string& fileName, const std::string& text, std::vector<std::string>& errors);

    // Names that references of a kind ("sprite", "sound", "path", ...) may use.
    void setResources(const std::string& kind, std::vector<std::string> names);

    // Builds the templates into the world's template store and registers every scene. The
    // world's scene builders share what was read, so the world can load its scenes after
    // this Content is gone.
    bool install(World& world, std::vector<std::string>& errors);
    // Builds each scene once without running it, to find every error (check-content).
    bool checkScenes(World& world, std::vector<std::string>& errors);

    std::vector<std::string> sceneNames() const;
    // A scene fragment ({"objects": [...]} without a scene name), as `check-content FILE`
    // needs to tell.
    static bool isFragmentText(const std::string& text);
    const PhysicsLayers& layers() const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace engine
