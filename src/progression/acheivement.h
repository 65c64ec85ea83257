#pragma once
// One mission of the ladder. The object's name is the mission's identity in the record;
// its place among the mission list's children is its rung.
#include <string>

#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class Acheivement : public engine::Component {
public:
    int goalValue = 0;   // growth of the counter that completes the mission
    int reward = 0;      // diamonds paid on completion
    std::string verb;    // first word(s) of the description
    std::string units;   // last word(s) of the description
    std::string stat;    // record key of the counter (read only)
    bool lifetime = false;  // false: the growth must happen within one run
    std::string description;  // built from the settings; not stored

    // "<verb> <goalValue> <units>", plus " in one run" for one-run missions.
    void setDescription();

    void onCreate() override;
    static void reflect(engine::Reflect<Acheivement>& r);
};

}  // namespace vorsilt
