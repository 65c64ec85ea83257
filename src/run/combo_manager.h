#pragma once
// The Void Rush: armed by the combo, counted down, run at a faster shared time scale.
#include "platform/object.h"

namespace engine {
template <class T> class Reflect;
}

namespace vorsilt {

class ComboManager : public engine::Component {
public:
    static inline bool comboBegan = false;
    static inline float countdown = 0;
    static inline bool countdownSet = false;
    static inline int rushesEnabledGame = 0;
    static inline float currentComboSpeed = 0;
    static void resetStatics();
};

}  // namespace vorsilt
