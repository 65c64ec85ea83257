#pragma once
// The themes tab: selects or buys the current panel's theme, sells a random theme at a
// price that grows with the themes obtained, and opens the list on the selected theme.
//
// Its own object is the random-theme list: its direct children are one object per theme,
// named after it, each with exactly one child of its own, so the active objects of the
// subtree (this one included) halved are the themes obtained. The list follows the record:
// a theme owned there (bought from its panel, or at random in an earlier visit) has its
// object switched on, so a random purchase only ever draws a theme the player lacks.
#include <string>
#include <vector>

#include "platform/handle.h"
#include "platform/object.h"
#include "progression/post_process_volume_script.h"

namespace engine {
template <class T> class Reflect;
class ScrollSnap;
class AudioSource;
class Text;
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
    // Optional: a text shown for a moment when the random theme is pressed without the
    // diamonds for it.
    engine::Handle<engine::Text> shortNotice;
    engine::Handle<engine::Object> randomButton;  // hidden while no theme is left to draw
    float noticeSeconds = 2.0f;

    int activeProfiles = 0;
    ThemeMap dictionary;
    std::vector<std::string> keyList;
    engine::Handle<engine::AudioSource> source;  // the purchase sound: the source on this object
    bool initPanelSet = false;

    // The themes tab's button: select the current panel's theme, or buy it.
    void SetTheme();
    void CheckoutPurchase(std::string prof, int themePrice);
    // The random purchase; `button` is hidden once every theme is obtained. It charges only
    // for a theme it hands over; without the price it says so and changes nothing.
    void PurchaseRandomTheme(engine::Object* button);
    void PurchaseAndAddRandomTheme(engine::Object* button) { PurchaseRandomTheme(button); }
    // Activates a theme object not yet obtained, starting from `name`, and marks it owned.
    void GetInactiveTheme(std::string name);
    // Active objects of the subtree, halved.
    int countActiveProfiles() const;

    void onCreate() override;
    void onEnable() override;
    void onFrame() override;
    void offerRandomWhileAnyIsLeft();
    static void reflect(engine::Reflect<PurchaseTheme>& r);

private:
    void selectTheme(const std::string& name);
    void followRecord();  // switches on the objects of owned themes
    void showNotice(const char* line);
    bool obtainInactiveTheme(const std::string& name);  // false: none was left
    // Content passes the button by its path in the scene.
    void purchaseRandomByPath(std::string buttonPath);

    float noticeLeft_ = 0;
};

}  // namespace vorsilt
