#pragma once
// The boot scene's intro: plays a clip through the video service, then loads the menu.
#include <string>

#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class Intro : public engine::Component {
public:
    std::string videoClip = "intro";  // the clip the video service plays
    std::string SceneName = "sc_Menu";

    void onCreate() override;
    static void reflect(engine::Reflect<Intro>& r);
};

}  // namespace vorsilt
