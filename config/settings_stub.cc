// Placeholder until the settings menus land.
#include "config/config.h"
#include "common/app.h"

namespace kv {

void ViewerSettingsLine(App&) {}
void SettingsMenu(App&) {}

}  // namespace kv
