#pragma once
// Paging for a plain scroll view: on release the view glides to the nearest of `screens`
// evenly spaced positions, and a quick flick that ends near its start still turns a page.
// Bind OnDrag and DragEnd to the scroll view's onDrag and onEndDrag.
#include <vector>

#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
class ScrollRect;
}

namespace vorsilt {

class snapScrollRect : public engine::Component {
public:
    // Settings.
    int screens = 1;  // number of snap positions; fewer than 2 leaves nothing to snap to
    float snapSpeed = 10;
    float inertiaCutoffMagnitude = 300;  // canvas pixels per second
    bool snapInH = true;
    bool snapInV = true;

    std::vector<float> points;  // 0..1
    float stepSize = 0;
    engine::Handle<engine::ScrollRect> scroll;
    bool LerpH = false;
    float targetH = 0;
    bool LerpV = false;
    float targetV = 0;
    bool dragInit = true;
    int dragStartNearest = 0;

    void OnDrag();
    void DragEnd();
    // Index of the entry nearest to f; the lowest index on a tie (0 for an empty list).
    static int FindNearest(float f, const std::vector<float>& array);

    void onCreate() override;
    void onFrame() override;
    static void reflect(engine::Reflect<snapScrollRect>& r);
};

}  // namespace vorsilt
