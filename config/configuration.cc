// The configuration file KVL-CONF.KVL: settings by key prefix, reply file names and
// the character-list section.
#include <algorithm>
#include <string>

#include "config/config.h"
#include "common/app.h"
#include "common/prompts.h"
#include "platform/console.h"
#include "platform/dos_fs.h"
#include "viewer/viewer.h"

namespace kv {

namespace {

constexpr const char* kConfigName = "KVL-CONF.KVL";
// Longest reply or list file name kept; the rest of a longer one is cut off.
constexpr size_t kNameWidth = 13;
constexpr int kMaxReplyNames = 10;
// CharListFiles has 11 entries: 0 for a list inside the configuration and 1 to 10 for named files.
constexpr int kMaxListNames = 10;
// Table capacities are 16-bit numbers; below 1 the tables would be unusable.
constexpr int kMaxCapacity = 32767;

// What the line handlers share during one pass. They all read through the same LineReader, so a
// section handler carries on exactly where the main loop stopped. Both references must outlive
// this object.
struct Reading {
  App& app;
  LineReader& in;
  int reply_names = 0;
  bool done = false;
};

// Value of a line: everything after its first "=", or the whole line.
std::string ValueOf(const std::string& line) {
  size_t eq = line.find('=');
  return eq == std::string::npos ? line : line.substr(eq + 1);
}

// "com2" gives "COM2:", a bare "lpt" gives "LPT1:", and a digit outside 1 to 4 is moved to the
// nearer end, so "lpt9" gives "LPT4:". An empty value selects LPT1:, while an unknown name keeps
// the device in force.
std::string PrinterFrom(const std::string& value, const std::string& in_force) {
  std::string v = Lower(Trim(value));
  if (v.empty()) return "LPT1:";
  if (v.compare(0, 3, "com") == 0 || v.compare(0, 3, "lpt") == 0) {
    int digit = v.size() > 3 && v[3] >= '0' && v[3] <= '9' ? std::clamp(v[3] - '0', 1, 4) : 1;
    return Upper(v.substr(0, 3)) + char('0' + digit) + ":";
  }
  // Other device names the file services know (PRN) are taken as they are.
  if (DosFs::IsPrinterDevice(v)) return Upper(v);
  return in_force;
}

// "fuzzy ... == text": the text starts one character after the "==".
void TakeSeparator(Shared& s, const std::string& line) {
  size_t eq = line.find("==");
  if (eq == std::string::npos || eq + 3 > line.size()) return;
  std::string text = line.substr(eq + 3);
  // Twenty leading 01 bytes mark a separator made of that byte, which is taken by length and not
  // searched for a quote.
  if (text.size() >= 20 && text.find_first_not_of('\x01') >= 20) {
    s.MailSeparator = text.substr(1, 20);
    return;
  }
  // Otherwise a double quote ends the text, so what follows it can be a remark. An empty result
  // leaves the earlier separator in place.
  text = text.substr(0, text.find('"'));
  if (!text.empty()) s.MailSeparator = text;
}

// Names fill entries 0 to 9 in file order. The first replaces the built-in default, ReplyFileLast
// follows the newest, and names past the tenth are ignored.
void TakeReplyName(Reading& r, const std::string& value) {
  std::string name = Trim(value).substr(0, kNameWidth);
  if (name.empty() || r.reply_names >= kMaxReplyNames) return;
  Shared& s = r.app.s;
  s.ReplyFileNames[size_t(r.reply_names)] = name;
  s.ReplyFileLast = r.reply_names;
  ++r.reply_names;
}

// The list is the rest of the configuration file itself.
void LoadListHere(Reading& r) {
  Shared& s = r.app.s;
  LoadCharList(r.app, r.in);
  s.CharListName = kConfigName;
  s.CharListFiles[0] = kConfigName;
}

// Loads the list file chosen by number. Falls back to the list in the configuration itself when
// the number is out of range, no files were named, or the file cannot be found or opened.
void LoadNamedList(Reading& r, int number) {
  Shared& s = r.app.s;
  if (number < 1 || s.CharListCount == 0 || number >= int(s.CharListFiles.size())) {
    LoadListHere(r);
    return;
  }
  const std::string name = s.CharListFiles[size_t(number)];
  std::string dos = FindListFile(r.app, name);
  DosFile f;
  if (dos.empty() || QuietHandler(r.app, r.app.fs.Open(dos, OpenMode::Read, f))) {
    // Falling back is a normal outcome, so the flag set by the failed open must not reach later
    // code.
    s.ErrorFlag = 0;
    LoadListHere(r);
    return;
  }
  LineReader list(&f);
  LoadCharList(r.app, list);
  f.Close();
  s.CharListName = name;
}

// After "liststart": list file names, the number to load, then the loading itself.
void ReadListSection(Reading& r) {
  Shared& s = r.app.s;
  int number = 0;
  std::string raw;
  while (ReadListLine(r.in, raw)) {
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    const std::string key = Lower(line.substr(0, 7));
    if (key == "listend") return;
    if (key == "startli") {
      number = NumberValue(ValueOf(line));
      continue;
    }
    if (key == "charset") {
      size_t eq = line.find('=');
      std::string name = eq != std::string::npos && eq > 0 ? Trim(line.substr(eq + 1)) : "";
      name = SlashesToBackslashes(name.substr(0, kNameWidth));
      if (name.empty()) continue;
      // CharListCount is one past the last entry used. The first name finds 0 and goes to entry 1,
      // leaving the count at 2; the tenth fills entry 10. An eleventh is held at 10 and replaces
      // the tenth.
      int entry = std::clamp(s.CharListCount, 1, kMaxListNames);
      s.CharListFiles[size_t(entry)] = name;
      s.CharListCount = entry + 1;
      if (entry == number) s.CharListName = name;
      continue;
    }
    LoadNamedList(r, number);
    return;
  }
}

// One trimmed, non-empty, non-comment line.
void TakeLine(Reading& r, const std::string& line) {
  Shared& s = r.app.s;
  const std::string lower = Lower(line);
  const std::string value = ValueOf(line);
  const int n = NumberValue(value);
  auto is = [&](const char* key) { return lower.rfind(key, 0) == 0; };

  if (is("email")) {
    s.EmailAddress = Trim(value);
  } else if (is("width of t")) {
    s.DisplayWidth = std::clamp(n, 10, 80);
  } else if (is("wrapp")) {
    s.WrapLines = n > 0;
  } else if (is("decoded view")) {
    s.DecodedView = n > 0;
  } else if (is("height of s")) {
    // "auto": every row of the terminal, up to 50 (start-up fits the height to it).
    r.app.rows_auto = Lower(Trim(value)).rfind("auto", 0) == 0;
    s.ScreenRows = r.app.rows_auto ? 50 : std::clamp(n, 10, 50);
    s.TextRows = s.ScreenRows - 1;
  } else if (is("print")) {
    s.PrinterDevice = PrinterFrom(value, s.PrinterDevice);
  } else if (is("type")) {
    // A default: the format question still offers what a file shows itself to be.
    std::string v = Lower(Trim(value));
    if (v.rfind("news", 0) == 0) {
      s.ReadingMode = Mode::MailNews;
    } else if (v.rfind("mbox", 0) == 0) {
      s.ReadingMode = Mode::MailMbox;
    } else if (v.rfind("html", 0) == 0) {
      s.ReadingMode = Mode::TextHtml;
    } else if (v.rfind("sr-", 0) == 0 || v.rfind("se-", 0) == 0 || v.rfind("sa-", 0) == 0) {
      s.ReadingMode = Mode::FileSeries;
    }
    s.ConfiguredMode = s.ReadingMode;
  } else if (is("fuzzy")) {
    TakeSeparator(s, line);
  } else if (is("foregr")) {
    s.TextFg = std::clamp(n, 0, 15);
    s.ColorsConfigured = true;
  } else if (is("backgr")) {
    s.TextBg = std::clamp(n, 0, 15);
    s.ColorsConfigured = true;
  } else if (is("invers")) {
    s.InverseVideo = std::clamp(n, 0, 1);
  } else if (is("manyfi")) {
    if (n >= 1) s.MaxDirEntries = std::min(n, kMaxCapacity);
  } else if (is("large")) {
    if (n >= 1) s.MaxItems = std::min(n, kMostItems);
  } else if (is("jumpt")) {
    s.JumpMode = n > 0;
  } else if (is("from:/")) {
    s.FromColumn = n != 0;
  } else if (is("suppress")) {
    s.SmallSourceLimit = std::clamp(n, 0, 99);
  } else if (is("tabexp")) {
    s.TabWidth = std::clamp(n, 0, 12);
    s.TabExpand = s.TabWidth != 0;
  } else if (is("length")) {
    s.ReplyLineLength = std::clamp(n, 8, 78);
  } else if (is("bracke")) {
    s.BracketsKept = n > 0;
  } else if (is("replym")) {
    TakeReplyName(r, value);
  } else if (is("outpat")) {
    s.OutputPath = SlashesToBackslashes(Trim(value));
    if (!s.OutputPath.empty() && s.OutputPath.back() != '\\') s.OutputPath += '\\';
  } else if (is("header")) {
    s.HeaderShown = n > 0;
  } else if (is("directory")) {
    s.DirColumns = std::clamp(n, 1, 3) - 1;
  } else if (is("width buf")) {
    s.BufWinWidth = std::clamp(n, 10, 40);
  } else if (is("height buf")) {
    s.BufWinRows = std::min(std::clamp(n, 10, 20) + 4, s.ScreenRows - 4);
  } else if (is("left bord")) {
    s.BufWinLeft = std::clamp(n, 1, 41);
  } else if (is("localco")) {
    s.LocalDecodeOutput = std::clamp(n, 0, 1);
  } else if (is("remapping")) {
    s.RemapMode = (n == 1 || n == 2) ? n : 0;
  } else if (is("hotkeys")) {
    s.HotkeysFile = SlashesToBackslashes(TrimLeft(value));
  } else if (is("liststart")) {
    ReadListSection(r);
    r.done = true;
  }
}

void ReadLines(Reading& r) {
  std::string raw;
  while (!r.done && ReadListLine(r.in, raw)) {
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == ';') continue;
    // This marker ends the settings; whatever follows it is not read.
    if (line.compare(0, 3, "#*#") == 0) break;
    TakeLine(r, line);
  }
}

// The configuration in the current directory, else along the search path, else in the
// user's configuration folder; `name` is the file found.
bool OpenConfiguration(App& app, DosFile& f, std::string& name) {
  if (app.fs.Open("kvl-conf.kvl", OpenMode::Read, f) == 0) {
    char byte;
    size_t got = 0;
    if (f.ReadAt(1, &byte, 1, got) == 0) {
      // The full name: the start directory may not stay the current one.
      const std::string dir = app.fs.CurrentDir();
      name = std::string(1, app.fs.CurrentDrive()) + ":\\" + dir + (dir.empty() ? "" : "\\") +
             "kvl-conf.kvl";
      return true;
    }
    f.Close();
  }
  app.s.BrowseSpec = "kvl-conf.kvl";
  SearchPath(app);
  std::string found = app.s.BrowseSpec;
  app.s.BrowseSpec.clear();
  // After the places an existing setup uses, the user's XDG configuration folder.
  if (found.empty()) found = FindInUserConfig(app, "kvl-conf.kvl");
  if (found.empty() || app.fs.Open(found, OpenMode::Read, f) != 0) return false;
  name = found;
  return true;
}

}  // namespace

void ReadConfiguration(App& app) {
  DosFile f;
  app.config_file.clear();
  if (OpenConfiguration(app, f, app.config_file)) {
    LineReader in(&f);
    Reading r{app, in};
    ReadLines(r);
    f.Close();
  }
  app.s.BrowseSpec.clear();
  app.s.ReplyFileIndex = 0;
  app.s.ErrorFlag = 0;
}

}  // namespace kv
