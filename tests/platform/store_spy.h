#pragma once
// A record medium for tests of the game's commit points: it takes every commit and notes
// whether it asked to be durable (to survive a power cut).
#include <memory>
#include <string>
#include <vector>

#include "platform/store.h"

namespace engine::testing {

class DurabilitySpy final : public StoreBackend {
public:
    // The store to give a world; `seen` receives one entry a commit (true: durable).
    static std::unique_ptr<Store> store(std::vector<bool>& seen) {
        return std::make_unique<Store>(std::make_unique<DurabilitySpy>(seen), [](const std::string&) {});
    }
    explicit DurabilitySpy(std::vector<bool>& seen) : seen_(seen) {}
    std::vector<StoreEntry> load() override { return {}; }
    bool commit(const StoreChanges&, bool durable, std::string&) override {
        seen_.push_back(durable);
        return true;
    }

private:
    std::vector<bool>& seen_;
};

}  // namespace engine::testing
