#pragma once
// One input through both record readers: its bytes become <dir>/record.db (and, after a
// kLogMarker, <dir>/record.db-wal), which is then shown as `record show` would (read-only,
// nothing may change on disk) and opened as the game opens it (which may set it aside or
// keep rows aside), read again after a write and a durable commit. Shared by the
// record-reader fuzz target and the regression test of what it found.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store.h"

namespace vorsilt::fuzz {

// Splits an input into the record file and its log.
inline constexpr std::string_view kLogMarker{"\0VRSTWAL", 8};

// What went wrong, for the caller to stop on; empty when every promise held.
inline std::string feedRecordBytes(std::string_view bytes, const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    const fs::path db = dir / "record.db";
    std::string_view main = bytes, wal;
    if (std::size_t at = bytes.find(kLogMarker); at != std::string_view::npos) {
        main = bytes.substr(0, at);
        wal = bytes.substr(at + kLogMarker.size());
    }
    auto put = [](const fs::path& p, std::string_view b) {
        std::ofstream(p, std::ios::binary | std::ios::trunc).write(b.data(), std::streamsize(b.size()));
    };
    auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    put(db, main);
    if (!wal.empty()) put(fs::path(db.string() + "-wal"), wal);

    // `record show`: reads, and leaves every byte and every name as it found them.
    engine::RecordView view = engine::Store::view(dir.string());
    if (read(db) != main) return "record show changed record.db";
    if (!wal.empty() && read(fs::path(db.string() + "-wal")) != wal) return "record show changed record.db-wal";
    std::size_t names = 0;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) ++names;
    if (names != (wal.empty() ? 1u : 2u)) return "record show left new files beside the record";

    // The game: whatever the file held, it ends up with a record that takes a write and
    // gives it back after a durable commit and a fresh open.
    const auto quiet = [](const std::string&) {};
    std::size_t kept = 0;
    {
        auto store = engine::Store::openSqlite(dir.string(), quiet);
        kept = store->size();
        // What `record show` showed is what the game plays with.
        if (view.state == engine::RecordView::State::Ok) {
            std::vector<engine::StoreEntry> game = store->entries();
            if (game.size() != view.entries.size()) return "record show and the game read different entries";
            for (std::size_t i = 0; i < game.size(); ++i)
                if (game[i].key != view.entries[i].key || !(game[i].value == view.entries[i].value))
                    return "record show and the game read different values";
        }
        store->setInt("fuzz written", 7);
        if (!store->flush()) return "the durable commit failed: " + store->lastError();
        if (!store->persistent()) return "a writable folder gave a record kept in memory: " + store->whyNotKept();
    }
    auto again = engine::Store::openSqlite(dir.string(), quiet);
    if (again->getInt("fuzz written") != 7) return "the write did not survive a fresh open";
    if (again->size() < kept) return "entries went missing between two opens";
    return {};
}

}  // namespace vorsilt::fuzz
