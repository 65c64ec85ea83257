#pragma once
// Asks for a store review when the end-of-run panel first shows, at set numbers of
// finished runs.
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class ReviewEndScreen : public engine::Component {
public:
    void Review();

    void onCreate() override;
    static void reflect(engine::Reflect<ReviewEndScreen>& r);
};

}  // namespace vorsilt
