// Key table of the 49 standard keys, the four context blocks of labels and key
// codes, the hotkeys file and the translation every screen applies.
#pragma once

#include <string>
#include <vector>

namespace kv {

struct App;

struct KeyTables {
  std::vector<std::string> std_code = std::vector<std::string>(50);  // slot 1..49
  std::vector<std::string> std_name = std::vector<std::string>(50);  // fixed 6, blank-padded
  std::vector<std::string> labels = std::vector<std::string>(200);   // KeyLabels
  std::vector<std::string> codes = std::vector<std::string>(200);    // ContextKeys
  std::vector<std::string> descriptions = std::vector<std::string>(200);
  bool HotkeysLoaded = false;
};

constexpr int kBrowserBlock = 0;
constexpr int kViewerBlock = 50;
constexpr int kIndexListBlock = 100;

// Fills the standard table and the context blocks, then loads HotkeysFile when set.
void SetUpKeyTables(App& app);
// Loads a hotkeys file by DOS name (already found) and rebinds.
void LoadHotkeys(App& app, const std::string& dos_name);
void Rebind(KeyTables& k);
// The key as the screen with context base `base` should act on it.
std::string TranslateKey(const KeyTables& k, int base, const std::string& key);
// Keys users bring from other programs, for a screen that binds nothing to them:
// "/" is the screen's search key `search` (none when empty), "?" the key help (SPACE),
// "q" leaves as ESC does. Any other key comes back as it is.
std::string HabitKey(const std::string& k, const std::string& search);
// KeyLabels(index) without trailing blanks.
std::string Label(const App& app, int index);

}  // namespace kv
