/*
 * Lets content set an Image: reflect() names the fields it may give, and the codec turns a fill
 * method's name into the enum.
 */
#include "platform/widgets/image.h"

namespace engine {

// Names must match exactly, case included. An unknown name or a value that is not a string reports
// an error at `path` and leaves v as it was.
void Codec<ImageFill>::read(const json& j, ImageFill& v, LoadContext& ctx, const std::string& path) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (s == "Horizontal") v = ImageFill::Horizontal;
        else if (s == "Vertical") v = ImageFill::Vertical;
        else if (s == "Radial360") v = ImageFill::Radial360;
        else ctx.error(path, "expected \"Horizontal\", \"Vertical\" or \"Radial360\", got \"" + s + "\"");
    } else {
        ctx.error(path, "expected a fill method name, got " + std::string(j.type_name()));
    }
}

void Image::reflect(Reflect<Image>& r) {
    r.field("sprite", &Image::sprite)
        .field("color", &Image::color)
        .field("raycastTarget", &Image::raycastTarget)
        .field("fillAmount", &Image::fillAmount)
        .field("fillMethod", &Image::fillMethod)
        .field("preserveAspect", &Image::preserveAspect)
        .field("sliced", &Image::sliced);
}
VORSILT_REGISTER(Image);

}  // namespace engine
