// Save setup: the settings in force written into the configuration file, whose other
// lines (comments, lines of no setting, the character-list section) stay as they are.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "config/config.h"
#include "common/app.h"
#include "common/prompts.h"
#include "platform/console.h"
#include "platform/dos_fs.h"

namespace kv {

namespace {

using Value = std::optional<std::string>;  // nullopt: the line is left as it is

std::string Num(int n) { return std::to_string(n); }

// A mode chosen while the program runs; else the file's own type line stays.
Value TypeValue(const Shared& s) {
  if (!s.ModeChosen) return std::nullopt;
  switch (s.ReadingMode) {
    case Mode::MailNews: return "news";
    case Mode::MailMbox: return "mbox";
    case Mode::TextHtml: return "html";
    case Mode::FileSeries: return "sa-";
    default: return std::nullopt;  // a mode the configuration cannot name
  }
}

// The configured pair, before start-up swaps it for inverse video.
bool DefaultColors(const Shared& s) {
  return !s.ColorsConfigured && s.TextFg == (s.InverseVideo ? 7 : 0) &&
         s.TextBg == (s.InverseVideo ? 0 : 7);
}
int ConfiguredFg(const Shared& s) { return s.InverseVideo ? s.TextBg : s.TextFg; }
int ConfiguredBg(const Shared& s) { return s.InverseVideo ? s.TextFg : s.TextBg; }

Value HeightValue(const App& app) {
  const Shared& s = app.s;
  if (app.rows_auto && s.ScreenRows == std::min(app.con.DeviceRows(), kMaxScreenRows))
    return "auto";
  return Num(s.ScreenRows);
}

Value PrinterValue(const Shared& s) {
  std::string p = Lower(s.PrinterDevice);
  if (!p.empty() && p.back() == ':') p.pop_back();
  return p;
}

struct Key {
  const char* prefix;  // as the reading matches it, in the reading's order
  const char* line;    // the line written when the file has none
  Value (*value)(const App&);
};

// Every key the reading knows, so that a line is taken for the key the reading takes
// it for; keys without a value (collected names, the separator, the hotkeys file and
// the list section) are never written.
const Key kKeys[] = {
    {"email", "Email address",
     [](const App& a) -> Value {
       if (a.s.EmailAddress.empty()) return std::nullopt;
       return a.s.EmailAddress;
     }},
    {"width of t", "Width of text", [](const App& a) -> Value { return Num(a.s.DisplayWidth); }},
    {"wrapp", "Wrapping", [](const App& a) -> Value { return Num(a.s.WrapLines ? 1 : 0); }},
    {"decoded view", "Decoded view",
     [](const App& a) -> Value { return Num(a.s.DecodedView ? 1 : 0); }},
    {"height of s", "Height of screen", HeightValue},
    {"print", "Printer", [](const App& a) { return PrinterValue(a.s); }},
    {"type", "Type of source", [](const App& a) { return TypeValue(a.s); }},
    {"fuzzy", nullptr, nullptr},
    {"foregr", "Foreground colour",
     [](const App& a) -> Value {
       if (DefaultColors(a.s)) return std::nullopt;
       return Num(ConfiguredFg(a.s));
     }},
    {"backgr", "Background colour",
     [](const App& a) -> Value {
       if (DefaultColors(a.s)) return std::nullopt;
       return Num(ConfiguredBg(a.s));
     }},
    {"invers", "Inverse video", [](const App& a) -> Value { return Num(a.s.InverseVideo); }},
    {"manyfi", "Manyfiles in a directory",
     [](const App& a) -> Value { return Num(a.s.MaxDirEntries); }},
    {"large", "Large folders, items",
     [](const App& a) -> Value {
       if (a.s.MaxItems == kMostItems) return std::nullopt;  // no limit was chosen
       return Num(a.s.MaxItems);
     }},
    {"jumpt", "Jumpto index", [](const App& a) -> Value { return Num(a.s.JumpMode ? 1 : 0); }},
    {"from:/", "From:/To: column",
     [](const App& a) -> Value { return Num(a.s.FromColumn ? 1 : 0); }},
    {"suppress", "Suppress index below",
     [](const App& a) -> Value { return Num(a.s.SmallSourceLimit); }},
    {"tabexp", "Tabexpand",
     [](const App& a) -> Value {
       // Tab expansion switched on in the menu with no width of its own uses 8.
       if (!a.s.TabExpand) return "0";
       return Num(a.s.TabWidth > 0 ? a.s.TabWidth : 8);
     }},
    {"length", "Length of reply lines",
     [](const App& a) -> Value { return Num(a.s.ReplyLineLength); }},
    {"bracke", "Brackets", [](const App& a) -> Value { return Num(a.s.BracketsKept ? 1 : 0); }},
    {"replym", nullptr, nullptr},
    {"outpat", "Outpath",
     [](const App& a) -> Value {
       if (a.s.OutputPath.empty()) return std::nullopt;
       return a.s.OutputPath;
     }},
    {"header", "Header shown",
     [](const App& a) -> Value { return Num(a.s.HeaderShown == 1 ? 1 : 0); }},
    {"directory", "Directory columns",
     [](const App& a) -> Value { return Num(a.s.DirColumns + 1); }},
    {"width buf", "Width buffer window",
     [](const App& a) -> Value { return Num(a.s.BufWinWidth); }},
    {"height buf", "Height buffer window",
     [](const App& a) -> Value { return Num(a.s.BufWinRows - 4); }},
    {"left bord", "Left border of buffer window",
     [](const App& a) -> Value { return Num(a.s.BufWinLeft); }},
    {"localco", "Localcopy of decoded files",
     [](const App& a) -> Value { return Num(a.s.LocalDecodeOutput); }},
    {"remapping", "Remapping", [](const App& a) -> Value { return Num(a.s.RemapMode); }},
    {"hotkeys", nullptr, nullptr},
};

const Key* KeyOf(const std::string& trimmed) {
  const std::string lower = Lower(trimmed);
  for (const Key& k : kKeys)
    if (lower.rfind(k.prefix, 0) == 0) return &k;
  return nullptr;
}

// Where nothing after it is read as a setting.
bool EndsSettings(const std::string& trimmed) {
  return trimmed.compare(0, 3, "#*#") == 0 || Lower(trimmed).rfind("liststart", 0) == 0;
}

struct Line {
  std::string text, end;  // the line and its line end ("" on a last line without one)
};

std::vector<Line> SplitLines(const std::string& bytes) {
  std::vector<Line> lines;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t lf = bytes.find('\n', at);
    size_t stop = lf == std::string::npos ? bytes.size() : lf;
    size_t text_end = stop > at && bytes[stop - 1] == '\r' ? stop - 1 : stop;
    lines.push_back({bytes.substr(at, text_end - at),
                     bytes.substr(text_end, (lf == std::string::npos ? stop : lf + 1) - text_end)});
    at = lf == std::string::npos ? bytes.size() : lf + 1;
  }
  return lines;
}

// The new text of the file: each setting line gets the value in force, keeping what
// it has before its "="; settings it lacks come before the end of its settings.
std::string MergeSettings(const App& app, const std::string& old) {
  std::vector<Line> lines = SplitLines(old);
  // Lines the program adds end as the file's first line does; a new file's with CR LF.
  const std::string eol = !lines.empty() && lines[0].end == "\n" ? "\n" : "\r\n";
  std::vector<const Key*> written;
  size_t insert_at = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string t = Trim(lines[i].text);
    if (t.empty() || t[0] == ';') continue;
    if (EndsSettings(t)) {
      insert_at = i;
      break;
    }
    const Key* k = KeyOf(t);
    if (!k || !k->value) continue;
    const Value v = k->value(app);
    if (!v) continue;
    const std::string& text = lines[i].text;
    const size_t eq = text.find('=');
    lines[i].text = eq == std::string::npos ? std::string(k->line) + " = " + *v
                                            : TrimRight(text.substr(0, eq + 1)) + " " + *v;
    written.push_back(k);
  }
  std::vector<Line> added;
  for (const Key& k : kKeys) {
    if (!k.value || std::find(written.begin(), written.end(), &k) != written.end()) continue;
    if (const Value v = k.value(app)) added.push_back({std::string(k.line) + " = " + *v, eol});
  }
  if (!added.empty()) {
    // A last line without its line end gets one before anything follows it.
    if (insert_at == lines.size() && !lines.empty() && lines.back().end.empty())
      lines.back().end = eol;
    added.insert(added.begin(), Line{"; Saved by KOVALIN (Save setup)", eol});
    lines.insert(lines.begin() + long(insert_at), added.begin(), added.end());
  }
  std::string out;
  for (const Line& l : lines) out += l.text + l.end;
  return out;
}

int ReadWhole(App& app, const std::string& dos, std::string& bytes) {
  DosFile f;
  if (int rc = app.fs.Open(dos, OpenMode::Read, f)) return rc;
  const int64_t n = f.Length();
  bytes.assign(size_t(std::max<int64_t>(n, 0)), '\0');
  size_t got = 0;
  int rc = n > 0 ? f.ReadAt(1, bytes.data(), bytes.size(), got) : 0;
  f.Close();
  if (rc == 0 && got != bytes.size()) rc = err::kDeviceIo;
  return rc;
}

// The file read at start-up, else a new one in the user's configuration folder
// (made when missing): its DOS name ("" when it cannot be made) and its host path.
std::string SaveTarget(App& app, std::string& host) {
  if (!app.config_file.empty()) {
    if (app.fs.Resolve(app.config_file, host) != 0) host = app.config_file;
    return app.config_file;
  }
  const std::string folder = UserConfigHostFolder(app);
  if (folder.empty()) return {};
  host = folder + "/kvl-conf.kvl";
  if (app.fs.MakeHostDirs(folder) != 0) return {};
  return app.fs.ToDos(host);
}

int WriteSetup(App& app, const std::string& target) {
  std::string old;
  if (app.fs.FileExists(target)) {
    if (int rc = ReadWhole(app, target, old)) return rc;
  }
  const std::string text = MergeSettings(app, old);
  WorkFile work;
  if (int rc = app.fs.CreateWork(target, "kvl-conf", target, work)) return rc;
  int rc = work.file.Append(text);
  if (rc == 0) rc = app.fs.PutInPlace(work, target, true);
  if (rc != 0) app.fs.DropWork(work);
  return rc;
}

}  // namespace

void SaveSetup(App& app) {
  std::string host;
  const std::string target = SaveTarget(app, host);
  const int rc = target.empty() ? err::kPathNotFound : WriteSetup(app, target);
  if (host.empty()) host = "$HOME/.config/kovalin/kvl-conf.kvl";
  StatusPrompt(app);
  if (rc != 0) {
    ErrorBeep(app);
    app.con.Write("Setup not saved: cannot write " + LastChars(host, 36) + "  [any key] ");
  } else {
    // Saved again into the same file, wherever the current directory is then.
    if (app.config_file.empty()) app.config_file = target;
    app.con.Write("Setup saved in " + LastChars(host, 50) + "  [any key] ");
  }
  app.con.WaitKey();
}

}  // namespace kv
