#pragma once
// Shares a picture of the screen from a button, once the frame has been drawn whole.
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class screenshot : public engine::Component {
public:
    static constexpr const char* kFileName = "screenshot";
    static constexpr const char* kMessage = "Share your photo outside the Vorsilt voids";

    void takeScreenshot();
    static void reflect(engine::Reflect<screenshot>& r);
};

}  // namespace vorsilt
