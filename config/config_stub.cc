// Placeholder until the configuration reader, help screen and menus land.
#include "config/config.h"
#include "frame/app.h"

namespace kv {

void ReadConfiguration(App&) {}
void ShowHelpScreen(App&) {}
void ViewerSettingsLine(App&) {}
void SettingsMenu(App&) {}

}  // namespace kv
