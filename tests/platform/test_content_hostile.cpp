// Content written to break the loader: each file must end in a clear error naming the
// file (and the JSON path where there is one), never in a crash, a hang or a wrap-around.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "../../fuzz/content_feed.h"
#include "game.h"
#include "platform/animation.h"
#include "platform/art.h"
#include "platform/content.h"
#include "platform/data_reader.h"
#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/scene.h"
#include "platform/shared_state.h"
#include "platform/synth.h"
#include "platform/tween.h"
#include "support/shipped_game.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Puts bad JSON into a temporary folder, or hands it straight to a single reader, and checks that
// the error list holds the expected message. Purse supplies number settings of several widths, and
// the fixture's load() takes the folder through loadDirectory(), install() and checkScenes(), each
// stage running only if the one before succeeded. Small helpers build the texts, some of which are
// short but unfold into huge or very deep object trees. Later tests call the art, animation, path
// and sound readers directly, try the game's own components, and replay inputs from fuzzing
// against the shipped content.
struct Purse : Component {
    int coins = 0;
    float weight = 0;
    // A byte, so JSON may give 0 to 255; 256 cut down to a byte would be 0.
    unsigned char level = 0;
    int prize = 0;
    std::vector<int> refunds;
    // nonNegative() applies to the field named just before it, so prize and refunds refuse values
    // below 0 while coins and weight accept them. For a list it covers the elements: [1, -2] is
    // refused.
    static void reflect(Reflect<Purse>& r) {
        r.field("coins", &Purse::coins)
            .field("weight", &Purse::weight)
            .field("level", &Purse::level)
            .field("prize", &Purse::prize)
            .nonNegative()
            .field("refunds", &Purse::refunds)
            .nonNegative();
    }
};

// Zero or a negative n gives an empty string.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// n objects nested in each other, the innermost holding `inner`.
std::string chain(int n, const std::string& inner) {
    // Each level adds one opening and one closing part, so the brackets balance for every n; with
    // n = 0 only `inner` is left.
    std::string open, close;
    for (int i = 0; i < n; ++i) {
        open += R"({"name": "n", "children": [)";
        close += "]}";
    }
    return open + inner + close;
}

// T0 has ten children; every next template holds ten copies of the one before.
std::string copyBomb(int levels) {
    // Nine entries with a comma and a tenth without, because JSON allows no comma after the last
    // one.
    std::string t = R"({"templates": [{"name": "T0", "children": [)" + repeat(R"({"name": "c"},)", 9) + R"({"name": "c"}]})";
    // Counting objects, T0 has 11, T1 has 1 + 10 * 11 = 111, and each further level adds a digit,
    // so T6 would unfold to 11,111,111. The text grows by only ten short entries per level, so the
    // limit has to count unfolded objects and not file size.
    for (int i = 1; i <= levels; ++i) {
        const std::string prev = "T" + std::to_string(i - 1);
        t += R"(, {"name": "T)" + std::to_string(i) + R"(", "children": [)" +
             repeat(R"({"instance": ")" + prev + R"("},)", 9) + R"({"instance": ")" + prev + R"("}]})";
    }
    return t + "]}";
}

// Templates each holding the one before under 20 levels of objects.
std::string depthBomb(int levels) {
    std::string t = R"({"templates": [{"name": "D0"})";
    // Each level puts itself and 20 objects above the template before it: D0 is 1 deep, D1 22, D2
    // 43, D3 64 and D4 85, which passes the limit of 64. The JSON of a single template nests fewer
    // than 50 levels, so the 128-level limit on the text isn't what stops it.
    for (int i = 1; i <= levels; ++i)
        t += R"(, {"name": "D)" + std::to_string(i) + R"(", "children": [)" +
             chain(20, R"({"instance": "D)" + std::to_string(i - 1) + R"("})") + "]}";
    return t + "]}";
}

// Gives each test an empty content folder with the layout the loader expects.
class HostileContent : public ::testing::Test {
protected:
    void SetUp() override {
        resetSharedState();
        dir = fs::temp_directory_path() / ("vorsilt_hostile_" + std::to_string(::getpid()));
        // Clears what an earlier run with the same process id may have left behind.
        fs::remove_all(dir);
        // Creates the parent "scenes" as well; a missing one would be an error of its own. The
        // inner folder "s" holds the fragments.
        fs::create_directories(dir / "scenes/s");
        fs::create_directories(dir / "templates");
    }
    // Runs after a failed assertion in the test too, so the folder doesn't stay behind.
    void TearDown() override { fs::remove_all(dir); }
    // `rel` is a path inside the test folder. The file is closed when the statement ends, before
    // load() can read it.
    void write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
    // Loads the folder as the game does: files, then templates, then every scene built once.
    std::vector<std::string> load() {
        // A new World and Content on each call, so a test can change the folder and load again
        // without seeing earlier templates or scenes. An empty result means that everything
        // loaded.
        World w;
        Content c;
        std::vector<std::string> errors;
        if (c.loadDirectory(dir.string(), errors) && c.install(w, errors)) c.checkScenes(w, errors);
        return errors;
    }
    fs::path dir;
};

}  // namespace

// Lets the JSON below name the type as "Purse".
VORSILT_REGISTER(Purse);

TEST_F(HostileContent, EveryHostileFileEndsInAClearError) {
    auto scene = [](const std::string& objects) { return R"({"name": "s", "objects": [)" + objects + "]}"; };
    // Puts the settings into the only component of the only object, so a bad "coins" is reported
    // at /objects/0/components/0/coins.
    auto purse = [&](const std::string& settings) {
        return scene(R"({"name": "p", "components": [{"type": "Purse", )" + settings + "}]}");
    };
    auto templates = [](const std::string& list) { return R"({"templates": [)" + list + "]}"; };
    struct Case {
        const char* what;
        // `file` is where the text is written, relative to the test folder; `expected` is a part
        // of one of the errors.
        std::string file, text, expected;
        std::string namedFile = "";  // the file the first error names, when not `file` (a fragment)
    };
    // The numbers sit just past a limit or far beyond it. 4294967296 is 2^32 and would wrap to 0
    // in 32 bits, 18446744073709551615 is 2^64 - 1 and fits only an unsigned 64-bit number, 1e39
    // is above the largest float (about 3.4e38), and 1e400 is above the largest double (about
    // 1.8e308), so the JSON parser itself refuses it.
    const Case cases[] = {
        {"a number beyond a double", "templates/t.json", templates(R"({"name": "A", "scale": 1e400})"),
         "t.json: not valid JSON: [json.exception.out_of_range.406] number overflow parsing '1e400'"},
        {"a negative one", "scenes/s.json", purse(R"("weight": -1e309)"), "s.json: not valid JSON"},
        {"nesting past any content", "scenes/s.json", repeat("[", 100000), "nested deeper than 128 levels"},
        {"the loader's own marks", "scenes/s.json", scene(R"({"name": "a", "$path": 5}, {"include": "s/f.json"})"),
         "s.json: /objects/0/$path: unknown field '$path'"},
        {"a whole number past 32 bits", "scenes/s.json", purse(R"("coins": 4294967296)"),
         "s.json: /objects/0/components/0/coins: expected a whole number from -2147483648 to 2147483647, got 4294967296"},
        {"past 64 bits", "scenes/s.json", purse(R"("coins": 18446744073709551615)"), "/coins: expected a whole number"},
        {"a huge double", "scenes/s.json", purse(R"("coins": 1e300)"), "/coins: expected a whole number"},
        {"a fraction", "scenes/s.json", purse(R"("coins": 2.5)"), "/coins: expected a whole number"},
        {"a byte out of range", "scenes/s.json", purse(R"("level": 256)"), "/level: expected a whole number from 0 to 255"},
        {"a float out of range", "scenes/s.json", purse(R"("weight": 1e39)"), "/weight: the number 1e+39 is out of range"},
        {"a rotation out of range", "scenes/s.json", scene(R"({"name": "a", "rotation": 1e39})"), "/objects/0/rotation"},
        {"a position out of range", "scenes/s.json", scene(R"({"name": "a", "position": [0, -1e300]})"),
         "/objects/0/position/1: the number -1e+300 is out of range"},
        {"a layer that wraps to 0", "scenes/s.json", scene(R"({"name": "a", "layer": 4294967296})"),
         "/objects/0/layer: unknown layer 4294967296"},
        {"a negative amount", "scenes/s.json", purse(R"("prize": -100000)"),
         "/components/0/prize: expected 0 or more, got -100000"},
        {"a negative amount in a list", "scenes/s.json", purse(R"("refunds": [1, -2])"), "/refunds: expected 0 or more"},
        {"a template holding itself", "templates/t.json",
         templates(R"({"name": "A", "children": [{"name": "B", "children": [{"instance": "A"}]}]})"),
         "t.json: /templates/0/children/0/children/0/instance: template 'A' cannot hold a copy of itself"},
        {"two templates holding each other", "templates/t.json",
         templates(R"({"name": "A", "children": [{"instance": "B"}]}, {"name": "B", "children": [{"instance": "A"}]})"),
         "t.json: /templates/0/children/0/instance: unknown template 'B'"},
        {"a template defined twice", "templates/t.json", templates(R"({"name": "A"}, {"name": "A", "scale": 2})"),
         "t.json: /templates/1/name: template 'A' is defined twice (first in t.json)"},
        {"copies of copies", "templates/t.json", copyBomb(6), "objects in one file (copies of copies?)"},
        {"copies nested ever deeper", "templates/t.json", depthBomb(5), "nests objects more than 64 deep"},
        {"a fragment including itself ten times", "scenes/s.json", scene(R"({"include": "s/f.json"})"),
         "f.json: /objects/0/include: an include cycle: s.json -> f.json -> f.json", "scenes/s/f.json"},
        {"fragments fanning out", "scenes/s.json", scene(R"({"include": "s/f1.json"})"), "more than 256 includes in one scene",
         "scenes/s/f4.json"},
    };
    // The fragments are written once and stay for all the cases, since the loop below replaces
    // only s.json and t.json.
    write("scenes/s/f.json", R"({"objects": [)" + repeat(R"({"include": "s/f.json"},)", 9) + R"({"include": "s/f.json"}]})");
    // f1 to f4 each include the next file nine times, which would make 1 + 9 + 81 + 729 + 6561 =
    // 7381 includes. Followed depth first, the 257th is a request for f5.json made in f4.json,
    // which is why that case expects f4.json to be named.
    for (int i = 1; i <= 4; ++i)
        write("scenes/s/f" + std::to_string(i) + ".json",
              R"({"objects": [)" + repeat(R"({"include": "s/f)" + std::to_string(i + 1) + R"(.json"},)", 9) +
                  R"({"name": "leaf"}]})");
    // Ends the chain in a real, empty fragment, so the number of includes is the only thing wrong.
    write("scenes/s/f5.json", R"({"objects": []})");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both are removed because the cases alternate between them, and a bad file left from an
        // earlier case would add its own errors. Removing a file that isn't there is no error.
        fs::remove(dir / "scenes/s.json");
        fs::remove(dir / "templates/t.json");
        write(c.file, c.text);
        const auto errors = load();
        // Records the failure and moves on, so the other cases still run and errors.front() isn't
        // called on an empty list.
        if (errors.empty()) {
            ADD_FAILURE() << "loaded without an error";
            continue;
        }
        bool found = false;
        // The message may be in any of the errors, while the file name below is checked on the
        // first one.
        for (const auto& e : errors) found = found || e.find(c.expected) != std::string::npos;
        EXPECT_TRUE(found) << errors.front();
        const std::string named = (dir / (c.namedFile.empty() ? c.file : c.namedFile)).string() + ": ";
        // rfind() from position 0 can match only at the very start, so this asks whether the first
        // error begins with the file's path.
        EXPECT_EQ(errors.front().rfind(named, 0), 0u) << errors.front();
    }
}

TEST_F(HostileContent, UnreadableFilesInTheFolderAreErrorsNotExceptions) {
    // A good scene beside the bad entries must add no error, or the count of three below would be
    // wrong.
    write("scenes/good.json", R"({"name": "good", "objects": []})");
    // A relative link is resolved from its own folder, so this one points at itself; the next one
    // points at a file that doesn't exist.
    fs::create_symlink("loop.json", dir / "scenes/loop.json");
    fs::create_symlink("nowhere.json", dir / "templates/dangling.json");
    // A folder whose name ends like a content file's.
    fs::create_directories(dir / "scenes/folder.json");
    const auto errors = load();
    // One error for each bad entry: the loader goes on after the first and reports them all.
    EXPECT_EQ(errors.size(), 3u);
    // The endings after "cannot be read" are the system's own error texts. The order of the errors
    // isn't checked, since each is searched for in the whole list.
    for (const char* expected : {"scenes/loop.json: cannot be read: Too many levels of symbolic links",
                                 "templates/dangling.json: cannot be read: No such file or directory",
                                 "scenes/folder.json: is a folder, not a file"})
        EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                                [&](const std::string& e) { return e.find(expected) != std::string::npos; }))
            << expected;
    std::vector<std::string> readErrors;
    std::string text;
    // The same through the reading function alone: it returns false and adds one error per call,
    // which gives two in the end.
    EXPECT_FALSE(readTextFile((dir / "scenes/folder.json").string(), text, readErrors));
    EXPECT_FALSE(readTextFile((dir / "scenes/loop.json").string(), text, readErrors));
    EXPECT_EQ(readErrors.size(), 2u);
}

TEST_F(HostileContent, ScenesAndTemplatesMustBeReadableFolders) {
    struct Case {
        const char* what;
        // Puts something else, or nothing, where the scenes folder was; it gets the full path of
        // that place.
        std::function<void(const fs::path&)> spoil;
        const char* expected;
    };
    const Case cases[] = {
        {"a link to itself", [](const fs::path& d) { fs::create_symlink("scenes", d); },
         "scenes: cannot be read: Too many levels of symbolic links"},
        {"missing", [](const fs::path&) {}, "scenes: no such folder"},
        {"a file", [](const fs::path& d) { std::ofstream(d) << "{}"; }, "scenes: is not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes what the case before left there, be it a folder, a link or a file. A link is
        // removed itself and not followed.
        fs::remove_all(dir / "scenes");
        c.spoil(dir / "scenes");
        const auto errors = load();
        // Compares the whole list, so there must be exactly one error. Joining the paths turns
        // "scenes: no such folder" into the full folder path followed by the message.
        EXPECT_EQ(errors, std::vector<std::string>{(dir / c.expected).string()});
    }
}

TEST_F(HostileContent, ValuesAtTheEdgeOfTheirRangeStillLoad) {
    // -2147483648 is the smallest 32-bit int, 255.0 is a whole number written with a fraction part
    // and still fits the byte, -3.4e38 lies just inside the float range, and 0 is the lowest
    // amount nonNegative() lets through.
    write("scenes/s.json", R"({"name": "s", "objects": [{"name": "p", "components": [{"type": "Purse",
        "coins": -2147483648, "level": 255.0, "weight": -3.4e38, "prize": 0, "refunds": [0, 7]}]}]})");
    EXPECT_TRUE(load().empty());
}

// Art, animations, paths and sounds read their numbers themselves: each out of its type's range
// (a float cast from 1e39 or an int from 2^32 is undefined) is an error at its JSON path.
TEST(HostileResources, NumbersOutOfRangeAreErrorsAtTheirPath) {
    using Loader = std::function<void(const std::string& text, std::vector<std::string>& errors)>;
    // Each of the four loaders reads into a new library on every call, so the cases don't share
    // clips, sprites or sounds, and all report under the name "a.json".
    const Loader art = [](const std::string& t, std::vector<std::string>& e) { ArtLibrary().loadText("a.json", t, e); };
    const Loader animations = [](const std::string& t, std::vector<std::string>& e) {
        AnimationLibrary().loadText("a.json", t, e);
    };
    const Loader paths = [](const std::string& t, std::vector<std::string>& e) { PathLibrary().loadText("a.json", t, e); };
    const Loader sounds = [](const std::string& t, std::vector<std::string>& e) {
        SoundLibrary library;
        loadSoundText(t, "a.json", library, e);
    };
    // `extra` goes in right after the size, so it has to bring its own leading comma, as the inset
    // case does.
    auto sprite = [](const std::string& extra, const std::string& points) {
        return R"({"sprites": {"s": {"size": 64)" + extra + R"(, "shapes": [{"shape": "polygon", "points": )" + points + "}]}}}";
    };
    auto clip = [](const std::string& body) { return R"({"clips": {"c": {"length": 1, )" + body + "}}}"; };
    // Builds on clip(), giving one track whose keys are the text passed in; event() does the same
    // with a single event and no tracks.
    auto alpha = [&](const std::string& keys) { return clip(R"("tracks": [{"property": "alpha", "keys": )" + keys + "}]"); };
    auto event = [&](const std::string& arg) {
        return clip(R"("tracks": [], "events": [{"time": 0, "method": "m", "arg": )" + arg + "}]");
    };
    struct Case {
        const char* what;
        // A reference to one of the four loaders above, which live until the test ends.
        const Loader& load;
        std::string text, expected;
    };
    // Three good points, so that in the inset case only the "slice" is wrong.
    const std::string square = "[[0, 0], [1, 0], [1, 1]]";
    // The paths show how far each reader goes. A bad key time is reported at the key, keys/0, a
    // bad value at keys/0/1, and a bad coordinate of a vector value at keys/0/1/1; a bad point is
    // reported as a whole, at points/1.
    const Case cases[] = {
        {"a sprite's point", art, sprite("", "[[0, 0], [1e39, 0], [0, 1]]"), "a.json: /sprites/s/shapes/0/points/1: expected [x, y]"},
        {"a sprite's inset", art, sprite(R"(, "slice": [1e39, 0, 0, 0])", square), "a.json: /sprites/s/slice/0: expected a number of pixels"},
        {"a path's point", paths, R"({"paths": {"p": {"points": [[0, 0], [1e300, 1]]}}})", "a.json: /paths/p/points/1: expected [x, y]"},
        {"a key's time", animations, alpha("[[1e39, 0]]"), "a.json: /clips/c/tracks/0/keys/0: expected [time, value]"},
        {"a key's value", animations, alpha("[[0, -1e39]]"), "a.json: /clips/c/tracks/0/keys/0/1: expected a number (0..1) for alpha"},
        {"a key's vector", animations, clip(R"("tracks": [{"property": "position", "keys": [[0, [0, 1e300]]]}])"),
         "a.json: /clips/c/tracks/0/keys/0/1/1: expected a number, got 1e+300"},
        {"an event's whole number", animations, event("4294967296"), "a.json: /clips/c/events/0/arg: expected a whole number that fits 32 bits"},
        {"an event's number", animations, event("1e300"), "a.json: /clips/c/events/0/arg: the number 1e+300 is out of range"},
        {"a parameter's default", animations,
         R"({"controllers": {"k": {"parameters": {"p": {"type": "float", "default": 1e39}}, "states": []}}})",
         "a.json: /controllers/k/parameters/p/default: expected a number or true/false"},
        {"music bars past 64 bits", sounds, R"({"music": [{"name": "m", "bpm": 100, "bars": 18446744073709551615}]})",
         "must be from 1 to 64, got 18446744073709551615"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> errors;
        c.load(c.text, errors);
        // The expected text may be in any of the errors, and a case that loads without one fails
        // here with "no error".
        bool found = false;
        for (const auto& e : errors) found = found || e.find(c.expected) != std::string::npos;
        EXPECT_TRUE(found) << (errors.empty() ? "no error" : errors.front());
    }
}

// The game's own amounts: a reward or price below zero would mint or drain diamonds.
TEST_F(HostileContent, GameAmountsRefuseNegativeValues) {
    // Each string holds a component type and the name of its amount without a value; the text
    // written below adds the value, giving for example "cost": -100000.
    for (const char* field : {R"("type": "Acheivement", "reward")", R"("type": "RewardedAdsButton", "rewardAmount")",
                              R"("type": "ShopItemShip", "cost")", R"("type": "ShopItemProfile", "cost")",
                              R"("type": "ShopItemUpgrade", "initialCost")"}) {
        SCOPED_TRACE(field);
        write("scenes/s.json", std::string(R"({"name": "s", "objects": [{"name": "p", "components": [{)") + field +
                                   R"(: -100000}]}]})");
        const auto errors = load();
        // Exactly one error shows that the amount is all the loader objects to. This check doesn't
        // end the round when it fails, so the next one tests for an empty list again before
        // reading errors[0].
        EXPECT_EQ(errors.size(), 1u);
        EXPECT_TRUE(!errors.empty() && errors[0].find("expected 0 or more, got -100000") != std::string::npos)
            << (errors.empty() ? "no error" : errors[0]);
    }
}

// Every input the content-loader fuzz target ever crashed on, at its smallest: each must
// now end in errors from every reader.
TEST(ContentFuzzFindings, EveryCrasherEndsInErrors) {
    // This test has no fixture, so it resets the shared state itself, before the shipped game is
    // loaded.
    resetSharedState();
    World shipped;
    Content content;
    std::vector<std::string> errors;
    LogCapture quiet;
    // The inputs are fed against the game's real content, so the test stops here if that doesn't
    // load.
    ASSERT_TRUE(testsupport::loadShippedGame(shipped, content));
    // A new finding is added as one more string.
    const char* crashers[] = {
        "-1e309",  // a number out of range escaped as an exception
    };
    for (const char* input : crashers) {
        SCOPED_TRACE(input);
        // Errors from the input before would otherwise let this one pass without any of its own.
        errors.clear();
        vorsilt::fuzz::feedContentText(input, vorsilt::defaultContentDir(), shipped, errors);
        EXPECT_FALSE(errors.empty());
    }
}
