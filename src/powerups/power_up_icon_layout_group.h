#pragma once
// The row of power-up icons: one child per power-up name, each with a "Text" child for
// its count. Rebuilt each time the row is shown; the icons shown are packed in rows of
// `perRow`, centred, `spacing` pixels apart.
#include <set>
#include <string>

#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class PowerUpIconLayoutGroup : public engine::Component {
public:
    // "x3" for three, nothing for one.
    static std::string countText(int count);

    void onEnable() override;
    static void reflect(engine::Reflect<PowerUpIconLayoutGroup>& r);

    float spacing = 80;
    int perRow = 6;

private:
    void arrange();
    std::set<std::string> reported_;  // names already logged as missing
};

}  // namespace vorsilt
