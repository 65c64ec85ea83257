// The record on disk: how large its log grows over a long session of frame commits on an
// 8 KB record (the log is checkpointed at the record's own size), and what a frame commit
// and a durable commit (a run's end, a purchase, a reward) cost.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/store.h"

namespace {

namespace fs = std::filesystem;

struct Folder {
    fs::path root;
    Folder() {
        std::string tmpl = (fs::temp_directory_path() / "vorsilt-bench-record-XXXXXX").string();
        if (mkdtemp(tmpl.data())) root = tmpl;
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

long long sizeOf(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

// A long-played record: the keys a few hundred runs leave, about 8 KB on disk.
void fill(engine::Store& s) {
    for (int i = 0; i < 60; ++i) s.setInt("lifetime counter " + std::to_string(i), i * 1000);
    s.setString("shipskin", "Alpha");
    s.setInt("currency", 0);
    s.flush();
}

// Each iteration is one frame that changed the balance (a diamond picked up), every 20th
// also a stat; the log's largest size over the session is the figure.
void BM_RecordFrameCommit(benchmark::State& state) {
    Folder f;
    auto store = engine::Store::openSqlite(f.root.string(), [](const std::string&) {});
    fill(*store);
    const fs::path db = f.root / "record.db", log = f.root / "record.db-wal";
    long long peak = 0;
    int frame = 0;
    for (auto _ : state) {
        store->addInt("currency", 1);
        if (++frame % 20 == 0) store->addInt("lifetime counter " + std::to_string(frame % 60), 1);
        if (!engine::FrameCommit::run(*store)) state.SkipWithError(store->lastError().c_str());
        state.PauseTiming();
        peak = std::max(peak, sizeOf(log));
        state.ResumeTiming();
    }
    state.counters["record_bytes"] = static_cast<double>(sizeOf(db));
    state.counters["log_peak_bytes"] = static_cast<double>(peak);
}
BENCHMARK(BM_RecordFrameCommit)->Iterations(3000)->Unit(benchmark::kMicrosecond);

// A durable commit: the change, and everything before it, on the disk before it returns.
void BM_RecordDurableCommit(benchmark::State& state) {
    Folder f;
    auto store = engine::Store::openSqlite(f.root.string(), [](const std::string&) {});
    fill(*store);
    for (auto _ : state) {
        store->addInt("currency", 1);
        store->markDurable();
        if (!engine::FrameCommit::run(*store)) state.SkipWithError(store->lastError().c_str());
    }
}
BENCHMARK(BM_RecordDurableCommit)->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace
