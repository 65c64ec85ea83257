#pragma once
// The themes tab: selects or buys the current panel's theme, sells a random theme at a
// price that grows with the themes obtained, and opens the list on the selected theme.
//
// Its own object is the random-theme list: its direct children are one object per theme,
// named after it, each with exactly one child of its own, so the active objects of the
// subtree (this one included) halved are the themes obtained.
#include <string>
#include <vector>

#include "platform/handle.h"
#include "platform/object.h"
#include "progression/post_process_volume_script.h"

namespace engine {
template <class T> class Reflect;
class ScrollSnap;
class AudioSource;
}

namespace vorsilt {

class PurchaseTheme : public engine::Component {
public:
    static inline int incPrice = 0;  // price of the next random theme
    static void resetStatics();

    // Settings.
    engine::Handle<engine::ScrollSnap> ScrollSnap;
    engine::Handle<engine::Object> PPV;  // carries PostProcessVolumeScript and the volume
    engine::Handle<engine::Object> diamondShop;

    int activeProfiles = 0;
    ThemeMap dictionary;
    std::vector<std::string> keyList;
    engine::Handle<engine::AudioSource> source;  // the purchase sound: the source on this object
    bool initPanelSet = false;

    // The themes tab's button: select the current panel's theme, or buy it.
    void SetTheme();
    void CheckoutPurchase(std::string prof, int themePrice);
    // The random purchase; `button` is hidden once every theme is obtained.
    void PurchaseRandomTheme(engine::Object* button);
    void PurchaseAndAddRandomTheme(engine::Object* button) { PurchaseRandomTheme(button); }
    // Activates a theme object not yet obtained, starting from `name`, and marks it owned.
    void GetInactiveTheme(std::string name);
    // Active objects of the subtree, halved.
    int countActiveProfiles() const;

    void onCreate() override;
    void onEnable() override;
    void onFrame() override;
    static void reflect(engine::Reflect<PurchaseTheme>& r);

private:
    void selectTheme(const std::string& name);
    bool obtainInactiveTheme(const std::string& name);  // false: none was left
    // Content passes the button by its path in the scene.
    void purchaseRandomByPath(std::string buttonPath);
};

}  // namespace vorsilt
