#pragma once
// Opens the menu scene on the panel that the last scene change asked for.
#include <vector>

#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class loadSelectedPanelMenu : public engine::Component {
public:
    std::vector<engine::Handle<engine::Object>> TitleObjects;
    engine::Handle<engine::Object> Upgrades;
    engine::Handle<engine::Object> Shop;
    engine::Handle<engine::Object> End;

    void onStart() override;
    static void reflect(engine::Reflect<loadSelectedPanelMenu>& r);
};

}  // namespace vorsilt
