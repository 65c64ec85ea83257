#pragma once
// Fades and locks a whole subtree of widgets: alpha multiplies everything below, and the
// subtree can be made non-interactable or transparent to touches.
#include "platform/object.h"
#include "platform/reflect.h"

namespace engine {

class CanvasGroup : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    static void reflect(Reflect<CanvasGroup>& r);
};

// What the groups above an object (itself included) make of it.
struct GroupState {
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};
GroupState groupStateOf(const Object& o);

}  // namespace engine
