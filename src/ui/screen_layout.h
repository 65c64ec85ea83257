#pragma once
// Small layout helpers of the menu's screens, each kept to one job:
// - TabHighlight: a tab button shows whether the panel it opens is the one on view;
// - CentreWhenAlone: a button that shares its row with a partner (a price, a second
//   button) moves to the middle while the partner is hidden;
// - KeepClearOfPanels: the menu's decorations (the flying ship, the spinner) are hidden
//   while a panel whose headings, texts and buttons they would cross is open.
#include <vector>

#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class TabHighlight : public engine::Component {
public:
    engine::Handle<engine::Object> panel;
    engine::Color activeColor{0.2f, 0.6f, 1, 1};
    engine::Color idleColor{0.55f, 0.6f, 0.72f, 1};

    static void reflect(engine::Reflect<TabHighlight>& r);
    void onLateFrame() override;
};

class CentreWhenAlone : public engine::Component {
public:
    engine::Handle<engine::Object> partner;
    float pairedX = 0;  // the button's anchored x while the partner shows
    float aloneX = 0;   // and while it is hidden

    static void reflect(engine::Reflect<CentreWhenAlone>& r);
    void onLateFrame() override;
};

class KeepClearOfPanels : public engine::Component {
public:
    std::vector<engine::Handle<engine::Object>> decorations;
    std::vector<engine::Handle<engine::Object>> panels;

    static void reflect(engine::Reflect<KeepClearOfPanels>& r);
    void onLateFrame() override;
};

}  // namespace vorsilt
