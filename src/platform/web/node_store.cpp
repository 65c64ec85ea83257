// The record of the simulator compiled like the page and run by node (`vorsilt_node`,
// web.cmake). It is there to play runs and check replays as the browser's arithmetic does,
// against the native build, so its record lives in memory; what is kept beside a record
// (the replays) goes to the folder named, through node's own file system.
#include <filesystem>

#include "platform/store.h"

namespace engine {

std::string Store::defaultRecordDir() { return {}; }

std::unique_ptr<Store> Store::openSqlite(const std::string& dir, StoreLog log) {
    (void)log;
    auto store = std::make_unique<Store>();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    store->setDirectory(dir);
    return store;
}

RecordView Store::view(const std::string& dir) {
    RecordView v;
    v.reason = "this build keeps no record on disk (" + dir + ")";
    return v;
}

}  // namespace engine
