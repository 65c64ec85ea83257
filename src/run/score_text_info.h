#pragma once
#include <string>

#include "platform/math.h"

namespace vorsilt {

// A milestone (or rush) text waiting to be shown.
struct ScoreTextInfo {
    std::string text;
    engine::Color color;
};

}  // namespace vorsilt
