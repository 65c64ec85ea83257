#pragma once
// A darter's new aim shadow blinks twice in its first 0.6 s.
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/routine.h"

namespace engine {
template <class T> class Reflect;
class SpriteRenderer;
}

namespace vorsilt {

class DarterShadow : public engine::Component {
public:
    engine::Handle<engine::SpriteRenderer> sprite;
    engine::Color original;

    static constexpr float kBlink = 0.15f;  // seconds per half blink

    static void reflect(engine::Reflect<DarterShadow>& r);
    void onStart() override;

private:
    engine::Routine flash();
};

}  // namespace vorsilt
