#pragma once
// Scene changes between the menu and the run.
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

// The menu panels a scene change can ask for through "menuPanel".
namespace panels {
inline constexpr const char* Title = "Title";
inline constexpr const char* Shop = "Shop";
inline constexpr const char* Upgrades = "Upgrades";
inline constexpr const char* End = "End";
}  // namespace panels

class SceneController : public engine::Component {
public:
    // Time scale 1, then the run scene.
    static void LoadGame();
    // Time scale 1, "menuPanel" = "End", then the menu scene.
    static void LoadEnd();

    // Buttons. The menu scene opens on the panel stored in "menuPanel".
    void LoadShop();
    void LoadUpgrades();
    void LoadMenu();  // keeps "menuPanel" and the time scale as they are

    static void reflect(engine::Reflect<SceneController>& r);

private:
    // Buttons reach the class-level loads through these.
    void loadGameButton() { LoadGame(); }
    void loadEndButton() { LoadEnd(); }
};

}  // namespace vorsilt
