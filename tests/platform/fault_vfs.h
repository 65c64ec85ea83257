#pragma once
// A SQLite file system over the real one that can play the faults a record meets on a
// player's machine: a nearly full disk, a read-only medium, and a power cut (what the
// disk holds when only the synced writes are sure to be there).
#include <sqlite3.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace engine::testing {

class FaultVfs {
public:
    // Becomes SQLite's default file system until destroyed.
    FaultVfs();
    ~FaultVfs();
    FaultVfs(const FaultVfs&) = delete;
    FaultVfs& operator=(const FaultVfs&) = delete;

    // Bytes the files may still grow by, all together; negative: no limit.
    long long freeBytes = -1;
    // Every file opens read-only and none can be created, as on a read-only mount.
    bool readOnly = false;

    // What a power cut now would leave of `path`: its bytes at its last sync, plus a
    // random choice of the writes made since, in order (none without `rng`: the worst
    // case). False: the file would not exist.
    bool powerCutImage(const std::string& path, std::mt19937* rng, std::string& out) const;

    // Used by the file methods.
    struct Op {
        long long offset;  // a write at offset, or a truncation to `size` when negative
        long long size;
        std::string data;
    };
    struct Track {
        bool synced = false;  // `image` holds the file as last synced
        std::string image;
        std::vector<Op> since;
    };
    std::map<std::string, Track> tracks;
    sqlite3_vfs* real = nullptr;

private:
    sqlite3_vfs vfs_{};
};

}  // namespace engine::testing
