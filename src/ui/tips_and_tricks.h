#pragma once
// The tip shown on the title: one drawn at start from a pool that depends on what the
// player has bought.
#include <string>
#include <vector>

#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class Text;
}

namespace vorsilt {

class TipsAndTricks : public engine::Component {
public:
    engine::Handle<engine::Text> obj;
    std::string Tip;
    std::vector<std::string> playerTips;  // for players who own one of the bought ships
    std::vector<std::string> Tips;        // the pool the tip is drawn from
    TipsAndTricks();
    void onStart() override;
    void onFrame() override;
    static void reflect(engine::Reflect<TipsAndTricks>& r);
};

}  // namespace vorsilt
