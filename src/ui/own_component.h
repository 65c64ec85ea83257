#pragma once
// The component of type T on an object (or on a component's own object). Missing, it
// raises like a missing reference: the engine logs one line and skips the rest of that
// callback.
#include "platform/handle.h"
#include "platform/object.h"

namespace vorsilt {

template <class T>
T& ownComponent(const engine::Object& o) {
    return engine::Handle<T>(o.getComponent<T>()).deref();
}

template <class T>
T& ownComponent(const engine::Component& c) {
    return ownComponent<T>(c.object());
}

}  // namespace vorsilt
