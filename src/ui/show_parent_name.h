#pragma once
// A shop item's name label: shop items are named after the ship or theme they stand for.
#include "platform/object.h"

namespace vorsilt {

class ShowParentName : public engine::Component {
public:
    void onCreate() override;
};

}  // namespace vorsilt
