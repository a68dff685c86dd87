// Configuration file, settings menus and the help screen.
#pragma once

#include <string>

namespace kv {

struct App;

// Reads "KVL-CONF.KVL" from the current directory or along PATH.
void ReadConfiguration(App& app);
// The one-page switch summary; ESC ends the program (throws ProgramEnd).
void ShowHelpScreen(App& app);
// The same page as plain text with a usage line, for --help on standard output.
std::string HelpText();
// Viewer settings line and the settings menu.
void ViewerSettingsLine(App& app);
void SettingsMenu(App& app);

}  // namespace kv
