#pragma once
// A picture on a canvas: a sprite (or a plain rectangle when none) filling its
// RectTransform, tinted by `color` and by its button's state.
#include "platform/math.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/render_model.h"

namespace engine {

enum class ImageFill : int { Horizontal, Vertical, Radial360 };

template <>
struct Codec<ImageFill> {
    static const char* kind() { return "image fill"; }
    static void read(const json& j, ImageFill& v, LoadContext& ctx, const std::string& path);
};

class Image : public Component {
public:
    SpriteRef sprite;
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;
    float fillAmount = 1;  // 0..1, shown from the fill origin
    ImageFill fillMethod = ImageFill::Horizontal;
    bool preserveAspect = false;
    // A sprite with nine-slice insets in its art keeps its corners when stretched; false
    // stretches it whole.
    bool sliced = true;

    // Set by a button's state (not a setting): multiplies `color` when drawn.
    Color tint{1, 1, 1, 1};

    static void reflect(Reflect<Image>& r);
};

}  // namespace engine
