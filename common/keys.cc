// Standard key table, context blocks, hotkeys file and key translation.
#include "common/keys.h"

#include <cmath>

#include "common/app.h"
#include "common/prompts.h"
#include "platform/console.h"
#include "platform/dos_fs.h"

namespace kv {

namespace {

// Both pads and cuts to six characters. Rebind compares whole fields, so labels and standard names
// must go through this same width to be able to match.
std::string Pad6(std::string s) {
  s.resize(6, ' ');
  return s;
}

// Slots 1 to 10 are F1 to F10, 11 to 20 their Ctrl forms, and the list below fills 21 to 49. A
// hotkeys file addresses keys by these numbers, so moving a slot changes what such a file means.
void FillStandardTable(KeyTables& k) {
  for (int n = 1; n <= 10; ++n) {
    k.std_code[n] = key::F(n);
    k.std_name[n] = Pad6("F" + std::to_string(n));
    k.std_code[10 + n] = key::CtrlF(n);
    k.std_name[10 + n] = Pad6("^F" + std::to_string(n));
  }
  struct Slot {
    int slot;
    std::string code;
    std::string name;
  };
  const Slot slots[] = {
      {21, key::kUp, "\x18"},          {22, key::kDown, "\x19"},
      {23, key::kLeft, "\x11--"},      {24, key::kRight, "--\x10"},
      {25, key::kPgUp, "PgUp"},        {26, key::kPgDn, "PgDn"},
      {27, key::kHome, "HOME"},        {28, key::kEnd, "END"},
      {29, " ", "SP"},                 {30, key::kBackspace, "BS"},
      {31, key::kEnter, "ENTER"},      {32, key::kEsc, "ESC"},
      {33, key::kDel, "DEL"},          {34, key::kIns, "INS"},
      {35, key::kTab, "TAB"},          {36, key::kCtrlLeft, "^\x11--"},
      {37, key::kCtrlRight, "^--\x10"}, {38, key::kCtrlPgUp, "^PgUp"},
      {39, key::kCtrlPgDn, "^PgDn"},   {40, key::kCtrlHome, "^HOME"},
      {41, key::kCtrlEnd, "^END"},     {42, key::kCtrlBackspace, "^BS"},
      {43, key::kCtrlEnter, "^ENTER"}, {44, "<", "<"},
      {45, ">", ">"},                  {46, "*", "*"},
      {47, "+", "+"},                  {48, "-", "-"},
      {49, ".", "."},
  };
  for (const auto& s : slots) {
    k.std_code[s.slot] = s.code;
    k.std_name[s.slot] = Pad6(s.name);
  }
}

}  // namespace

void SetUpKeyTables(App& app) {
  KeyTables& k = app.keys;
  k = KeyTables{};
  FillStandardTable(k);
  // Four blocks of 50 with entry 0 of each left unused: slot 3 of the viewer block (base 50) is
  // index 53.
  for (int base = 0; base < 200; base += 50) {
    for (int slot = 1; slot <= 49; ++slot) {
      k.labels[base + slot] = k.std_name[slot];
      k.codes[base + slot] = k.std_code[slot];
    }
  }
  if (app.s.HotkeysFile.empty()) return;
  // SearchPath takes its input and gives its answer in BrowseSpec, so the field is borrowed here
  // and left empty; a value the caller had in it is lost.
  app.s.BrowseSpec = app.s.HotkeysFile;
  SearchPath(app);
  std::string found = app.s.BrowseSpec;
  app.s.BrowseSpec.clear();
  if (found.empty()) found = FindInUserConfig(app, app.s.HotkeysFile);
  if (found.empty()) return;
  app.s.HotkeysFile = found;
  LoadHotkeys(app, found);
}

void LoadHotkeys(App& app, const std::string& dos_name) {
  DosFile f;
  if (QuietHandler(app, app.fs.Open(dos_name, OpenMode::Read, f))) return;
  KeyTables& k = app.keys;
  LineReader in(&f);
  std::string line;
  bool at_end = false;
  // Lines end with LF, CR LF as well (a file written on this system); ^Z ends the text.
  while (!at_end && in.ReadLine(line, true)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (size_t z = line.find('\x1a'); z != std::string::npos) {
      line.erase(z);
      at_end = true;
    }
    // The columns below are counted after this trim: index from 0, description 5 to 24, label 26
    // to 31.
    line = Trim(line);
    if (line.empty() || line[0] == ';') continue;
    // The index is the number in the first three characters, rounded.
    int index = NumberValue(line.substr(0, 3));
    if (index < 1 || index > 199) continue;
    if (line.size() > 5) {
      std::string d = line.substr(5, 20);
      d.resize(20, ' ');
      k.descriptions[index] = d;
    }
    std::string label = line.size() > 26 ? line.substr(26) : std::string();
    k.labels[index] = Pad6(label.substr(0, 6));
  }
  // A read error only sets ErrorFlag; the lines read before it stay and are still bound.
  if (in.Error()) QuietHandler(app, in.Error());
  k.HotkeysLoaded = true;
  Rebind(k);
}

void Rebind(KeyTables& k) {
  for (int base = 0; base < 200; base += 50) {
    for (int s = 1; s <= 49; ++s) {
      // A label equal to its own standard name keeps the code already in the block. Other labels
      // must match a standard name exactly, case included; one that matches none, a blank one for
      // example, also leaves the code alone.
      if (k.labels[base + s] == k.std_name[s]) continue;
      for (int t = 1; t <= 49; ++t) {
        if (k.std_name[t] == k.labels[base + s]) {
          k.codes[base + s] = k.std_code[t];
          break;
        }
      }
    }
  }
}

std::string HabitKey(const std::string& k, const std::string& search) {
  if (k == "/" && !search.empty()) return search;
  if (k == "?") return key::kSpace;
  if (k == "q") return key::kEsc;
  return k;
}

// If the label of slot 1 was changed to "F3", codes[base + 1] holds the F3 code, so pressing F3
// returns the standard F1 code and the screen acts as for F1. When two slots hold the same code
// the lower one wins. A key found in no slot passes unchanged.
std::string TranslateKey(const KeyTables& k, int base, const std::string& key) {
  if (!k.HotkeysLoaded) return key;
  for (int s = 1; s <= 49; ++s) {
    if (k.codes[base + s] == key) return k.std_code[s];
  }
  return key;
}

std::string Label(const App& app, int index) {
  if (index < 0 || index >= 200) return {};
  return TrimRight(app.keys.labels[index]);
}

}  // namespace kv
