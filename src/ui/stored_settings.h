#pragma once
// Puts the settings kept in the record in force as a scene starts, so they hold from the
// first screen of a launch whether or not the settings screen is ever opened: the
// sound-effects switch and the colour fringe.
#include "platform/object.h"

namespace vorsilt {

class StoredSettings : public engine::Component {
public:
    void onCreate() override;
};

}  // namespace vorsilt
