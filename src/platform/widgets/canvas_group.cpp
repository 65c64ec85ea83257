/*
 * Folds an object's own group and the groups above it into one GroupState, walking up from the
 * object.
 */
#include "platform/widgets/canvas_group.h"

#include <algorithm>

namespace engine {

void CanvasGroup::reflect(Reflect<CanvasGroup>& r) {
    r.field("alpha", &CanvasGroup::alpha)
        .field("interactable", &CanvasGroup::interactable)
        .field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}
VORSILT_REGISTER(CanvasGroup);

GroupState groupStateOf(const Object& o) {
    GroupState s;
    for (const Object* p = &o; p; p = p->parent()) {
        const CanvasGroup* g = p->getComponent<CanvasGroup>();
        if (!g || !g->enabled()) continue;
        s.alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
        s.interactable = s.interactable && g->interactable;
        s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts;
        // Tested after this group is folded in, so it still counts itself: alpha 0.5 under a
        // parent's 0.5 gives 0.25, or 0.5 when the lower group ignores its parents.
        if (g->ignoreParentGroups) break;
    }
    return s;
}

}  // namespace engine
