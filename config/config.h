// Configuration file, settings menus and the help screen.
#pragma once

#include <string>

namespace kv {

struct App;

// Reads "KVL-CONF.KVL" from the current directory, along PATH, or from the user's
// configuration folder ($XDG_CONFIG_HOME/kovalin, else ~/.config/kovalin).
void ReadConfiguration(App& app);
// Writes the settings in force into that file (a new one in the user's configuration
// folder when none was read), keeping its other lines, and says where.
void SaveSetup(App& app);
// The one-page switch summary; ESC ends the program (throws ProgramEnd).
void ShowHelpScreen(App& app);
// The same page as plain text with a usage line, for --help on standard output.
std::string HelpText();
// Viewer settings line and the settings menu.
void ViewerSettingsLine(App& app);
void SettingsMenu(App& app);

}  // namespace kv
