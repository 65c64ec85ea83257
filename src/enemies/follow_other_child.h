#pragma once
// A snake segment: holds its starting distance behind the object it follows.
#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class FollowOtherChild : public engine::Component {
public:
    float followSpeed = 5;
    float followDistance = 0.3f;
    engine::Handle<engine::Object> Leader;

    float startDist = 0;
    float currentDist = 0;

    static void reflect(engine::Reflect<FollowOtherChild>& r);
    void onStart() override;
    void onFrame() override;
};

}  // namespace vorsilt
