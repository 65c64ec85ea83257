/*
 * Keeps a PausePanel ask open from enable to disable, so each request gets its matching release.
 */
#include "run/pause_ui.h"

#include "platform/reflect.h"
#include "run/time_manager.h"

namespace vorsilt {

void pauseUI::onEnable() { TimeManager::request(TimeManager::Ask::PausePanel); }
void pauseUI::onDisable() { TimeManager::release(TimeManager::Ask::PausePanel); }

VORSILT_REGISTER(pauseUI);

}  // namespace vorsilt
