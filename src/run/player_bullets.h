#pragma once
// Marks a player bullet. Enemies react to the "PlayerBullets" tag, not to this. With
// "Reduce flashing" the bullet is drawn at part opacity: a steady stream of the ship's own
// dark shots otherwise strobes every spot it passes over.
#include "platform/object.h"

namespace vorsilt {

class PlayerBullets : public engine::Component {
public:
    static constexpr float kSoftOpacity = 0.4f;
    void onCreate() override;
};

}  // namespace vorsilt
