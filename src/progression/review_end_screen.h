#pragma once
// Asks for a store review when the end-of-run panel first shows, at set numbers of
// finished runs, and offers "Rate" only where a store can take the rating.
#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class ReviewEndScreen : public engine::Component {
public:
    // The end panel's "Rate" button: hidden where no store is there to rate the game in.
    engine::Handle<engine::Object> rateButton;

    void Review();

    void onCreate() override;
    static void reflect(engine::Reflect<ReviewEndScreen>& r);
};

}  // namespace vorsilt
