// Placeholder until the settings menus land.
#include "config/config.h"
#include "frame/app.h"

namespace kv {

void ViewerSettingsLine(App&) {}
void SettingsMenu(App&) {}

}  // namespace kv
