/*
 * Copies the parent's name into this object's text once, at creation, so a later rename does not
 * show.
 */
#include "ui/show_parent_name.h"

#include "platform/reflect.h"
#include "platform/render_model.h"
#include "ui/own_component.h"

namespace vorsilt {

void ShowParentName::onCreate() {
    engine::Object& parent = engine::Handle<engine::Object>(object().parent()).deref();
    ownComponent<engine::Text>(*this).setText(parent.name);
}

VORSILT_REGISTER(ShowParentName);

}  // namespace vorsilt
