#pragma once
// The missions panel's collapsible header: its button shows or hides the missions list
// through the list's "Show" animation, and the header's label follows.
#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class Text;
class Animator;
}

namespace vorsilt {

class lowerAcheivements : public engine::Component {
public:
    engine::Handle<engine::Object> missionsText;  // carries the animator with "Show"
    engine::Handle<engine::Text> text;            // the label of the child "text"
    engine::Handle<engine::Animator> anim;
    // Unfold the list whenever the header is switched on (the panel opens), rather than
    // waiting for a tap on the header.
    bool startShown = false;

    // Bound to the header's button.
    void EnableOrDisable();

    void onCreate() override;
    void onEnable() override;
    static void reflect(engine::Reflect<lowerAcheivements>& r);
};

}  // namespace vorsilt
