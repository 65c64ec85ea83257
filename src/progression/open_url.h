#pragma once
// A button that opens a web address outside the game, or a page shipped with it (a bare
// file name such as "privacy.html").
#include <string>

#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class OpenURL : public engine::Component {
public:
    std::string url;

    void Open();
    static void reflect(engine::Reflect<OpenURL>& r);
};

}  // namespace vorsilt
