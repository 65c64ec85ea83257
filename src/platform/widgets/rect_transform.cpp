/*
 * Computes widget rectangles on demand from anchors, pivot, offset and size, with nothing cached,
 * so a changed field counts at the next query. A space starts at the root canvas or the screen,
 * and childSpace carries it down one object at a time; spaceOf climbs to the top first and then
 * applies those steps. Layout stays unscaled, while scale and offset travel beside it and are
 * applied only by mapped().
 */
#include "platform/widgets/rect_transform.h"

#include "platform/render_model.h"
#include "platform/scene.h"
#include "platform/widgets/canvas.h"

namespace engine {

void RectTransform::reflect(Reflect<RectTransform>& r) {
    r.field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("pivot", &RectTransform::pivot)
        .field("anchoredPosition", &RectTransform::anchoredPosition)
        .field("sizeDelta", &RectTransform::sizeDelta);
}
VORSILT_REGISTER(RectTransform);

Rect RectSpace::mapped() const {
    return {offset.x + layout.x * scale.x, offset.y + layout.y * scale.y, layout.width * scale.x,
            layout.height * scale.y};
}

static bool isRootCanvasObject(const Object& o) {
    const Canvas* c = exactComponent<Canvas>(o);
    return c && c->isRootCanvas();
}

RectSpace rootSpace(const Object& o) {
    RectSpace s;
    if (Canvas* c = o.getComponentInParent<Canvas>()) {
        Vec2 size = c->rootCanvas()->size();
        s.layout = {0, 0, size.x, size.y};
    } else {
        const Screen& screen = o.world().screen();
        s.layout = {0, 0, static_cast<float>(screen.width), static_cast<float>(screen.height)};
    }
    return s;
}

RectSpace childSpace(const RectSpace& parent, const Object& child) {
    if (isRootCanvasObject(child)) return rootSpace(child);
    const RectTransform* rt = exactComponent<RectTransform>(child);
    // Such an object is transparent to layout: even its own local scale is not applied.
    if (!rt) return parent;
    const Rect& p = parent.layout;
    float minX = p.x + p.width * rt->anchorMin.x, maxX = p.x + p.width * rt->anchorMax.x;
    float minY = p.y + p.height * rt->anchorMin.y, maxY = p.y + p.height * rt->anchorMax.y;
    Vec2 size{maxX - minX + rt->sizeDelta.x, maxY - minY + rt->sizeDelta.y};
    // In a parent 400 wide at x 0, centred anchors with sizeDelta 200 put the pivot at 200 and the
    // left edge at 100.
    Vec2 pivotAt{minX + (maxX - minX) * rt->pivot.x + rt->anchoredPosition.x,
                 minY + (maxY - minY) * rt->pivot.y + rt->anchoredPosition.y};
    RectSpace s;
    s.layout = {pivotAt.x - size.x * rt->pivot.x, pivotAt.y - size.y * rt->pivot.y, size.x, size.y};
    // The object's own scale works about its pivot and carries over to its children.
    Vec3 ls = child.localScale();
    s.scale = {parent.scale.x * ls.x, parent.scale.y * ls.y};
    // Keeps the pivot fixed while scaling. With the pivot at 200, scale 0.5 and an unscaled
    // parent, the offset is 100, so edges 100 and 300 map to 150 and 250, still centred on 200.
    s.offset = {parent.offset.x + parent.scale.x * pivotAt.x * (1 - ls.x),
                parent.offset.y + parent.scale.y * pivotAt.y * (1 - ls.y)};
    return s;
}

RectSpace spaceOf(const Object& o) {
    if (isRootCanvasObject(o)) return rootSpace(o);
    const Object* parent = o.parent();
    RectSpace ps = parent ? spaceOf(*parent) : rootSpace(o);
    return childSpace(ps, o);
}

Rect RectTransform::rect() const { return spaceOf(object()).layout; }

Rect RectTransform::canvasRect() const { return spaceOf(object()).mapped(); }

Rect RectTransform::screenRect() const {
    Rect r = canvasRect();
    Canvas* c = canvas();
    float f = c ? c->rootCanvas()->scaleFactor() : 1.0f;
    return {r.x * f, r.y * f, r.width * f, r.height * f};
}

Rect RectTransform::parentRect() const {
    const Object* parent = object().parent();
    if (!parent || isRootCanvasObject(object())) return rootSpace(object()).layout;
    return spaceOf(*parent).layout;
}

Canvas* RectTransform::canvas() const { return object().getComponentInParent<Canvas>(); }

void RectTransform::stretchToParent() {
    // With these values the pivot cancels out of the layout, so it is left as it is.
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    anchoredPosition = {0, 0};
    sizeDelta = {0, 0};
}

void RectTransform::setSize(Vec2 size) {
    Rect p = parentRect();
    // Inverts the size formula in childSpace, so the anchors must be set first. Stretched across a
    // parent 400 wide, a wanted width of 300 gives -100.
    sizeDelta = {size.x - p.width * (anchorMax.x - anchorMin.x), size.y - p.height * (anchorMax.y - anchorMin.y)};
}

}  // namespace engine
