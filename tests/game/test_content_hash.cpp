// The content hash names what the game loads and nothing else: a note beside the content (the
// installed game and the page leave the README.md files out) must not make one build refuse
// another's replays, while any change to a file the game reads must.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

#include "game.h"
#include "platform/content_hash.h"

namespace fs = std::filesystem;

namespace {

// Holds a private copy of the shipped content for as long as the object lives, so a case can
// change files without touching the originals.
struct ContentCopy {
    fs::path dir;
    ContentCopy() {
        // The process id keeps test processes running side by side apart, but every copy in one
        // process gets the same path, so only one may be alive at a time.
        dir = fs::temp_directory_path() / ("vorsilt-hash-" + std::to_string(::getpid()));
        // A leftover directory would make the copy below throw, since it has no option to
        // overwrite existing files.
        fs::remove_all(dir);
        fs::copy(vorsilt::defaultContentDir(), dir, fs::copy_options::recursive);
    }
    ~ContentCopy() { fs::remove_all(dir); }
    // The default mode replaces the whole file, while std::ios::app keeps it and adds to its end.
    // The temporary stream closes with the statement, so the text is written out before the next
    // hash.
    void write(const std::string& rel, const std::string& text, std::ios::openmode mode = std::ios::trunc) const {
        fs::create_directories((dir / rel).parent_path());
        std::ofstream(dir / rel, std::ios::binary | std::ios::out | mode) << text;
    }
};

struct Case {
    const char* what;
    std::function<void(const ContentCopy&)> change;
    bool changesHash;
};

TEST(ContentHash, CoversExactlyTheFilesTheGameLoads) {
    const Case cases[] = {
        {"a README beside the content", [](const ContentCopy& c) { c.write("README.md", "# notes\n"); }, false},
        {"a README in a resource folder", [](const ContentCopy& c) { c.write("art/README.md", "changed notes\n"); }, false},
        {"every README removed, as the install leaves them",
         [](const ContentCopy& c) {
             for (const auto& e : fs::recursive_directory_iterator(c.dir))
                 if (e.path().filename() == "README.md") fs::remove(e.path());
         },
         false},
        {"an editor's backup", [](const ContentCopy& c) { c.write("scenes/sc_Game.json~", "{"); }, false},
        {"a byte more in a scene", [](const ContentCopy& c) { c.write("scenes/sc_Game.json", " ", std::ios::app); }, true},
        {"a new scene fragment", [](const ContentCopy& c) { c.write("scenes/sc_Game/extra.json", "{}"); }, true},
        {"the layers changed", [](const ContentCopy& c) { c.write("physics.json", "\n", std::ios::app); }, true},
    };
    const uint64_t shipped = engine::contentHash(vorsilt::defaultContentDir());
    for (const Case& c : cases) {
        // Built inside the loop, so each case starts from unchanged content and its directory is
        // gone before the next takes the same path.
        ContentCopy copy;
        // Equal hashes here show that the directory's location does not count, so a later
        // difference comes from the change alone.
        ASSERT_EQ(engine::contentHash(copy.dir.string()), shipped) << "a plain copy, before " << c.what;
        c.change(copy);
        const uint64_t after = engine::contentHash(copy.dir.string());
        if (c.changesHash) EXPECT_NE(after, shipped) << c.what;
        else EXPECT_EQ(after, shipped) << c.what;
    }
}

}  // namespace
