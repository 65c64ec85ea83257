#pragma once
// Adds and removes panels of the snapping list on its object, keeping one page-indicator
// toggle per panel. New panels are copies of `panel` with a random colour.
#include <string>

#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class ScrollSnap;
class InputField;
}

namespace vorsilt {

class ProfileDynamicContentController : public engine::Component {
public:
    // Settings.
    engine::Handle<engine::Object> panel;   // copied for each new panel
    engine::Handle<engine::Object> toggle;  // one page-indicator toggle (a template)
    engine::Handle<engine::InputField> addInput;
    engine::Handle<engine::InputField> removeInput;

    float toggleWidth = 0;
    engine::Handle<engine::ScrollSnap> sss;

    void AddToFront() { Add(0); }
    void AddToBack();
    void AddAtIndex();
    void Add(int index);
    void AddandPurchase(int index) { Add(index); }
    void RemoveFromFront() { Remove(0); }
    void RemoveFromBack();
    void RemoveAtIndex();
    void Remove(int index);

    void onCreate() override;
    static void reflect(engine::Reflect<ProfileDynamicContentController>& r);

private:
    // The decimal number typed in `field`; false (and a log line) when it is not one.
    bool typedIndex(engine::InputField& field, int& out) const;
    void moveIndicator(float dx);
};

}  // namespace vorsilt
