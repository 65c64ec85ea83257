#pragma once
// What the single-enemy spawners share: placing one upright copy of their template.
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"

namespace vorsilt {

// A copy of `templ` at `at`, upright; null (and one log line per spawner) when the
// template is not set.
engine::Object* spawnCopy(engine::Component& spawner, const engine::Handle<engine::Object>& templ, engine::Vec3 at,
                          bool& reported);

}  // namespace vorsilt
