#pragma once
// Class-level game state lives in `static inline` members of its owner. Each owner
// registers how to put its statics back to their process-start values, so tests (and a
// fresh simulator process) can start from a clean slate.
#include <functional>

namespace engine {

// Registers a reset; returns a dummy so it can initialise a static at namespace scope.
int registerSharedReset(std::function<void()> reset);

// Runs every registered reset, as if the process had just started.
void resetSharedState();

}  // namespace engine

#define VORSILT_CONCAT2(a, b) a##b
#define VORSILT_CONCAT(a, b) VORSILT_CONCAT2(a, b)
// In the owner's .cpp: VORSILT_SHARED_RESET(Stats::resetStatics);
#define VORSILT_SHARED_RESET(fn) \
    static const int VORSILT_CONCAT(vorsiltSharedReset_, __LINE__) = ::engine::registerSharedReset(fn)
