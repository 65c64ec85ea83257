#pragma once
// A drone keeps its distance from the ship: it closes in fast from afar and settles at
// `startDist` on the side it came from.
#include <string>

#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class PlayerDroneMovement : public engine::Component {
public:
    engine::Handle<engine::Object> Leader;  // the ship, found at start
    float followSpeed = 6;
    float startDist = 0.6f;
    float currentDist = 0;
    std::string startAudio;  // clip name, played on the ship's audio player

    void onStart() override;
    void onFrame() override;
    static void reflect(engine::Reflect<PlayerDroneMovement>& r);
};

}  // namespace vorsilt
