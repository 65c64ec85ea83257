/*
 * Keeps the reset callbacks in a function-local static, so registrations made while other files'
 * statics initialise find the list already constructed.
 */
#include "platform/shared_state.h"

#include <vector>

namespace engine {
namespace {
std::vector<std::function<void()>>& resets() {
    static std::vector<std::function<void()>> r;
    return r;
}
}  // namespace

int registerSharedReset(std::function<void()> reset) {
    resets().push_back(std::move(reset));
    return static_cast<int>(resets().size());
}

void resetSharedState() {
    for (auto& r : resets()) r();
}

}  // namespace engine
