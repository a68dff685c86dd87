// Configuration file, settings menus and the help screen.
#pragma once

namespace kv {

struct App;

// Reads "KVL-CONF.KVL" from the current directory or along PATH.
void ReadConfiguration(App& app);
// The one-page switch summary; ESC ends the program (throws ProgramEnd).
void ShowHelpScreen(App& app);
// Viewer settings line and the settings menu.
void ViewerSettingsLine(App& app);
void SettingsMenu(App& app);

}  // namespace kv
