#pragma once
// An enemy bomb that removes itself after its lifetime.
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class enemybomb : public engine::Component {
public:
    float timer = 3;  // seconds left

    static void reflect(engine::Reflect<enemybomb>& r);
    void onFrame() override;
};

}  // namespace vorsilt
