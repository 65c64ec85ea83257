#include "run/pause_ui.h"

#include "platform/reflect.h"
#include "run/time_manager.h"

namespace vorsilt {

void pauseUI::onFrame() { TimeManager::timeScale = 0; }

VORSILT_REGISTER(pauseUI);

}  // namespace vorsilt
