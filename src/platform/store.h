#pragma once
// The persistent player record: a flat map from case-sensitive keys to one 32-bit int,
// 32-bit float or string each. Writes land in memory at once; the engine calls
// commitFrame() at the end of every frame, which hands what changed to the backend in a
// single transaction. Without a backend the store lives in memory only (tests, sim).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The numbers are the type codes kept on disk; never renumber them.
enum class StoreType : std::uint8_t { Int = 1, Float = 2, String = 3 };

const char* storeTypeName(StoreType type);

// True for well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
// Keys and strings that are not are never taken from a medium: they go on into JSON
// (replays, the scores board, `record show`), which holds only UTF-8.
bool isUtf8(std::string_view text);

struct StoreValue {
    StoreType type = StoreType::Int;
    std::int32_t i = 0;
    float f = 0.f;
    std::string s;

    static StoreValue ofInt(std::int32_t v) { StoreValue r; r.type = StoreType::Int; r.i = v; return r; }
    static StoreValue ofFloat(float v) { StoreValue r; r.type = StoreType::Float; r.f = v; return r; }
    static StoreValue ofString(std::string v) { StoreValue r; r.type = StoreType::String; r.s = std::move(v); return r; }

    // Floats compare by bit pattern, so -0 vs 0 and NaN payloads count as changes.
    bool operator==(const StoreValue& o) const;
};

struct StoreEntry {
    std::string key;
    StoreValue value;
};

// One commit's worth of work. The views point into the store and are valid only for the
// duration of StoreBackend::commit().
struct StoreChanges {
    struct Upsert {
        std::string_view key;
        const StoreValue* value;
    };
    bool deleteAll = false;  // applied first: wipe every row, then the upserts
    std::vector<Upsert> upserts;
    std::vector<std::string_view> deletes;

    bool empty() const { return !deleteAll && upserts.empty() && deletes.empty(); }
    void clear() { deleteAll = false; upserts.clear(); deletes.clear(); }
};

using StoreLog = std::function<void(const std::string&)>;

class StoreBackend {
public:
    virtual ~StoreBackend() = default;
    // Everything the medium holds. Rows it cannot understand are reported and left out
    // (and left untouched on the medium).
    virtual std::vector<StoreEntry> load() = 0;
    // Apply all of `changes` atomically or none of them. `durable` asks that this and
    // every earlier commit survive a power cut; `changes` may then be empty.
    // On failure returns false with a one-line reason in `error`.
    virtual bool commit(const StoreChanges& changes, bool durable, std::string& error) = 0;
    // Asked before each commit: true when the medium the record was loaded from has gone
    // since (the file or its folder deleted or replaced). The next commit then starts the
    // medium afresh and the store hands it everything it holds. `what` says what happened.
    virtual bool lost(std::string& what) {
        (void)what;
        return false;
    }
    // Asked at every frame's commit: true once another copy of the game has taken the
    // record over (the player moved to another tab of the page). The store then saves
    // nothing more, plays on in memory and tells the player. `why` says what happened.
    virtual bool takenOver(std::string& why) {
        (void)why;
        return false;
    }
    // A file just written beside the record that must be as durable as the next commit.
    // A backend that keeps files apart from its rows (the browser's) writes it in that
    // commit; the desktop's files are synced as they are written.
    virtual void attachFile(const std::string& path) { (void)path; }
};

// The record as `record show` sees it, read without changing anything on disk.
struct RecordView {
    enum class State { Ok, Missing, Damaged, Unavailable };
    State state = State::Unavailable;
    std::vector<StoreEntry> entries;  // sorted by key
    std::vector<std::string> notes;   // unreadable rows, a record that cannot be written
    std::string reason;               // why it is not Ok
    bool readOnly = false;            // the game could not save changes to it
};

class World;

class Store {
public:
    // In memory only.
    Store();
    // Loads everything from `backend`; `log` receives one-line reports (the engine log if empty).
    explicit Store(std::unique_ptr<StoreBackend> backend, StoreLog log = {});
    // In memory only, starting from `entries`; `whyNotKept` says why nothing is saved.
    Store(std::vector<StoreEntry> entries, std::string whyNotKept);
    // The same for a record another copy of the game holds open: the player is told so.
    static std::unique_ptr<Store> heldElsewhere(std::vector<StoreEntry> entries, std::string whyNotKept);
    // Flushes whatever is still pending.
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // The desktop record: <dir>/record.db (SQLite). The directory is created if needed.
    // A file that is not a readable record (an empty file included) is moved aside to
    // record.db.damaged-N and a fresh record starts. A record that can be read but not
    // written (read-only file, folder or mount) is played in memory. If no file can be
    // used at all, the store runs in memory for this session. Either way it says so
    // through `log`; never returns null.
    // One process owns a record folder at a time: it holds an exclusive lock on
    // <dir>/record.lock (closed on exec) for as long as the store lives. A second copy of
    // the game finds it held and plays with the record read-only in memory
    // (heldElsewhere()), before anything else looks at the files, so a record another
    // process is still creating is never taken for damage.
    static std::unique_ptr<Store> openSqlite(const std::string& dir, StoreLog log = {});
    // Reads <dir>/record.db read-only: creates, moves and writes nothing.
    static RecordView view(const std::string& dir);
    // $XDG_DATA_HOME/vorsilt, else $HOME/.local/share/vorsilt; empty if neither is set.
    static std::string defaultRecordDir();

    // Reading an absent key, or a key holding another type, yields the default.
    std::int32_t getInt(std::string_view key, std::int32_t def = 0) const;
    float getFloat(std::string_view key, float def = 0.f) const;
    std::string getString(std::string_view key, std::string_view def = {}) const;

    // A write replaces whatever the key held, whatever its type.
    void setInt(std::string_view key, std::int32_t value);
    void setFloat(std::string_view key, float value);
    void setString(std::string_view key, std::string_view value);
    // Adds to the integer under `key` (absent: 0) and returns the new value; a sum beyond
    // the 32-bit range stops at its end instead of wrapping (diamonds never turn negative).
    std::int32_t addInt(std::string_view key, std::int64_t amount);

    // True for a key of any type.
    bool hasKey(std::string_view key) const;
    void deleteKey(std::string_view key);
    void deleteAll();

    // The frame's commit (commitFrame(), below), and make everything committed so far durable.
    bool flush();
    // Makes this frame's commit durable: for the writes that must survive a power cut
    // (a run's end, a purchase, a reward). The commit still happens at the frame's end.
    void markDurable() { durableRequested_ = true; }

    // Everything, sorted by key (byte order).
    std::vector<StoreEntry> entries() const;
    std::size_t size() const { return count_; }
    // Goes up by one with every write or delete that changed something; displays compare
    // it with the value they last saw.
    std::uint64_t revision() const { return revision_; }
    // Changes that have not reached the backend yet.
    bool pending() const { return deleteAll_ || !dirty_.empty(); }
    bool persistent() const { return backend_ != nullptr; }
    // The folder the record is kept in (what sits beside it, such as replays, goes there);
    // empty for a record in memory.
    const std::string& directory() const { return directory_; }
    // For a backend that keeps files beside the record some other way (the browser's).
    void setDirectory(std::string dir) { directory_ = std::move(dir); }
    // Why this store keeps nothing after the session (a read-only or unusable record);
    // empty when it saves, or was meant to live in memory.
    const std::string& whyNotKept() const { return whyNotKept_; }
    // True when another process holds the record: this session saves nothing.
    bool heldElsewhere() const { return heldElsewhere_; }
    // One short line for the player while progress is not being kept (the last commit
    // failed, or the record cannot be written at all); empty while it is. The renderer
    // shows it over every scene.
    std::string_view playerNotice() const;
    // A file written beside the record (a run's replay, which the board names) goes with
    // the next commit: a power cut or a killed browser keeps both or neither.
    void attachFile(const std::string& path) {
        if (backend_) backend_->attachFile(path);
    }
    // What the game keeps beside the record as files (replays): why the last one could not
    // be written, empty once one is again. The player is told while it is set.
    void setFileError(std::string why) { fileError_ = std::move(why); }
    const std::string& fileError() const { return fileError_; }
    // Why the last commit failed; empty when it succeeded.
    const std::string& lastError() const { return lastError_; }
    bool lastCommitFailed() const { return !lastError_.empty(); }

private:
    friend class World;
    friend struct FrameCommit;
    // Hands the changes since the last successful commit to the backend in one
    // transaction; nothing happens when nothing changed. On failure the changes stay
    // pending and are tried again at the next commit. Returns false on failure.
    // Only the engine commits a frame, at its end, so that each frame's writes are one
    // transaction: components cannot reach it.
    bool commitFrame();

    struct Slot {
        StoreValue value;
        bool present = true;  // false: deleted, row still to be removed by the next commit
        bool dirty = false;
    };
    using Map = std::map<std::string, Slot, std::less<>>;

    const StoreValue* find(std::string_view key) const;
    void write(std::string_view key, StoreType type, std::int32_t i, float f, std::string_view s);
    void markDirty(Map::iterator it);
    bool commit(bool durable);
    void settle();
    static void say(const StoreLog& log, const std::string& line);

    Map slots_;
    std::vector<Map::iterator> dirty_;
    StoreChanges changes_;  // reused so a commit allocates nothing once warmed up
    std::unique_ptr<StoreBackend> backend_;
    StoreLog log_;
    std::string lastError_;
    std::string directory_;
    std::string whyNotKept_;
    std::string fileError_;
    std::size_t count_ = 0;
    std::uint64_t revision_ = 0;
    unsigned failedCommits_ = 0;
    bool deleteAll_ = false;
    bool undurable_ = false;  // committed since the last durable commit
    bool durableRequested_ = false;
    bool rewriteAll_ = false;  // the medium was lost: the next commit writes everything
    bool heldElsewhere_ = false;
};

// The frame's commit for the loops that run frames without a World's own end (the page
// committing as it hides, tests, benchmarks). Never for components.
struct FrameCommit {
    static bool run(Store& store) { return store.commitFrame(); }
};

}  // namespace engine
