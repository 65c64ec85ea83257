#pragma once
// Lets content show and hide objects from events (a button that closes its panel).
#include "platform/object.h"

namespace engine {

template <class T> class Reflect;

class ActiveSwitch : public Component {
public:
    Handle<Object> target;  // unset: its own object
    static void reflect(Reflect<ActiveSwitch>& r);
    void Show() { SetActive(true); }
    void Hide() { SetActive(false); }
    void Toggle();
    void SetActive(bool on);
};

}  // namespace engine
