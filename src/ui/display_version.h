#pragma once
// The version label: "v" and the application's version.
#include "platform/object.h"

namespace vorsilt {

class DisplayVersion : public engine::Component {
public:
    void onCreate() override;
};

}  // namespace vorsilt
