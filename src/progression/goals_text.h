#pragma once
// The missions panel's three rows: each row's label shows its slot's mission, and the
// row's first child shows the reward.
#include "platform/handle.h"
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class GoalsText : public engine::Component {
public:
    engine::Handle<engine::Object> achievements;  // the mission list object

    // Fills the rows; a row that cannot be filled keeps its text.
    void setText();

    void onEnable() override;
    void onFrame() override;
    static void reflect(engine::Reflect<GoalsText>& r);

private:
    bool fillRow(int n);
    // Rows whose failure has been logged, so a lasting fault is one line, not one a frame.
    bool reported_[3] = {false, false, false};
};

}  // namespace vorsilt
