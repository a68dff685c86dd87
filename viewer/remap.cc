// Character remapping: the char-list loader, the mapping of one line and the
// remapping prompt with its list chooser.

#include <algorithm>

#include "common/app.h"
#include "common/prompts.h"
#include "platform/command.h"
#include "platform/console.h"
#include "platform/dos_fs.h"
#include "viewer/viewer.h"

namespace kv {

namespace {

// Pairs past this number are not read; blank and comment lines do not count.
constexpr size_t kMaxPairs = 255;
// Each side of a pair is cut to this many characters.
constexpr size_t kTextWidth = 8;

// "(" followed by a decimal code 0..255 stands for that one character; anything
// else (no digits, a code above 255) stays as written.
std::string PairText(const std::string& text) {
  // The closing bracket is not required and whatever follows the digits is dropped: "(65)" and
  // "(65" both give "A".
  if (text.size() < 2 || text[0] != '(' || text[1] < '0' || text[1] > '9') {
    return text.substr(0, kTextWidth);
  }
  int code = 0;
  for (size_t i = 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    code = code * 10 + (text[i] - '0');
    // Leaving as soon as the code passes 255 also keeps a long row of digits from overflowing the
    // int. "(300)" therefore stays five literal characters.
    if (code > 255) return text.substr(0, kTextWidth);
  }
  return std::string(1, char(code));
}

// One line of a char-list file. Returns false at an end mark; `pair` is filled
// (and `got` set) when the line holds a pair.
bool ParseListLine(std::string line, std::pair<std::string, std::string>& pair, bool& got) {
  got = false;
  line = TrimLeft(line);
  if (line.empty()) return true;
  // Has to come before the comment test, which would otherwise swallow this end mark as a line
  // starting with "#".
  if (line.compare(0, 3, "#*#") == 0) return false;
  if (line[0] == '#' || line[0] == ';') return true;
  // Cuts a trailing comment. The search can start at 1 because a "#" in front has been dealt with
  // above.
  if (size_t hash = line.find('#', 1); hash != std::string::npos) line.erase(hash);
  line = Trim(line);
  if (line.empty()) return true;
  if (StartsWithNoCase(line, "listends")) return false;
  // The left side ends at the first blank and the right side is all that remains: "a b c" maps "a"
  // to "b c". A line of one word is skipped.
  size_t blank = line.find(' ');
  if (blank == std::string::npos) return true;
  std::string right = TrimLeft(std::string_view(line).substr(blank + 1));
  if (right.empty()) return true;
  pair = {PairText(line.substr(0, blank)), PairText(right)};
  got = true;
  return true;
}

// The file opens and yields one line: the test the chooser makes before loading.
bool ListReadable(App& app, const std::string& dos) {
  if (dos.empty()) return false;
  DosFile f;
  if (QuietHandler(app, app.fs.Open(dos, OpenMode::Read, f))) return false;
  LineReader in(&f);
  std::string line;
  // An empty file, or one that begins with ^Z, counts as not readable.
  return ReadListLine(in, line);
}

void LoadListFile(App& app, const std::string& dos) {
  DosFile f;
  // LoadCharList() does the clearing, so a file that fails to open leaves the pairs in memory as
  // they were.
  if (QuietHandler(app, app.fs.Open(dos, OpenMode::Read, f))) return;
  LineReader in(&f);
  LoadCharList(app, in);
  f.Close();
}

const char* DirectionText(int mode) {
  if (mode == 1) return "FROM left TO right";
  if (mode == 2) return "from RIGHT to LEFT";
  return "is OFF";
}

// The last 13 characters of a list name, trailing blanks removed.
std::string ShownListName(const std::string& name) {
  std::string n = TrimRight(name);
  return n.size() > 13 ? n.substr(n.size() - 13) : n;
}

// The list choice of the prompt: walk the named lists, load the one chosen.
void ChooseCharList(App& app) {
  Shared& s = app.s;
  int n = 1;
  for (;;) {
    const std::string name = Trim(s.CharListFiles[size_t(n)]);
    StatusPrompt(app);
    app.con.Write("Char-list Filename: " + ShownListName(name) +
                  " - [ENTER] to select / other toggles");
    std::string k = app.con.WaitKey();
    if (k == key::kEsc) return;
    if (k == key::kSpace) {
      // Wraps before the smaller of the count and the array size: a count of 4 gives 1, 2, 3, 1.
      n = n + 1 >= std::min(s.CharListCount, int(s.CharListFiles.size())) ? 1 : n + 1;
      continue;
    }
    if (k != key::kEnter) continue;
    s.CharListName = name;
    s.ErrorFlag = 0;
    std::string dos = FindListFile(app, name);
    if (!ListReadable(app, dos)) {
      s.ErrorFlag = 0;
      ErrorBeep(app);
      StatusPrompt(app);
      app.con.Write("The char-list for remapping, " + s.CharListName +
                    " could not be found. [Any key]");
      app.con.WaitKey();
      // Back to the same name, with the pairs loaded before still in force.
      continue;
    }
    // Opens the file again, since the test has already consumed its first line.
    LoadListFile(app, dos);
    s.ErrorFlag = 0;
    AttentionBeep(app);
    return;
  }
}

}  // namespace

bool ReadListLine(LineReader& in, std::string& line) {
  if (!in.ReadLine(line, true)) return false;
  // The reader splits at LF, so the CR of a CR LF pair is still at the end here.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // Only a ^Z in first position ends the file; an empty line is a valid line and must not be taken
  // for the end.
  return line.empty() || line[0] != '\x1a';
}

std::string FindListFile(App& app, const std::string& name) {
  if (name.empty()) return {};
  if (app.fs.FileExists(name)) return name;
  const std::string kept = app.s.BrowseSpec;
  app.s.BrowseSpec = name;
  SearchPath(app);
  std::string found = app.s.BrowseSpec;
  app.s.BrowseSpec = kept;
  if (!found.empty()) return found;
  if (found = FindInUserConfig(app, name); !found.empty()) return found;
  // The lists we ship: beside the helper programs, then in the data folders.
  for (const auto* dirs : {&app.cmd.HelperDirs(), &app.cmd.DataDirs()}) {
    for (const std::string& dir : *dirs) {
      std::string dos = app.fs.ToDos(dir);
      if (dos.empty()) continue;
      if (dos.back() != '\\') dos += '\\';
      if (app.fs.FileExists(dos + name)) return dos + name;
    }
  }
  return {};
}

void LoadCharList(App& app, LineReader& in) {
  auto& pairs = app.charlist.pairs;
  // A new list replaces the old one and is never added to it.
  pairs.clear();
  std::string line;
  std::pair<std::string, std::string> pair;
  // The size is tested first, so at the limit no further line is taken from the reader. After an
  // end mark the reader stands behind it, and a caller can go on reading.
  while (pairs.size() < kMaxPairs && ReadListLine(in, line)) {
    bool got = false;
    if (!ParseListLine(line, pair, got)) break;
    if (got) pairs.push_back(pair);
  }
}

void RemapPrompt(App& app) {
  Shared& s = app.s;
  for (;;) {
    StatusPrompt(app);
    app.con.Write(std::string("Remapping ") + DirectionText(s.RemapMode) +
                  " - Toggle:[SPACE]  Ok:[ENTER]  OFF:[ESC]  LIST:[*]");
    std::string k = app.con.WaitKey();
    if (k == key::kSpace) {
      // Starting from off this gives 1, then alternates 2 and 1; off is reached only with ESC. The
      // mode changes at once, so ENTER merely closes the prompt.
      s.RemapMode = s.RemapMode == 1 ? 2 : 1;
    } else if (k == key::kEnter) {
      ClearStatusRow(app);
      return;
    } else if (k == key::kEsc) {
      s.RemapMode = 0;
      AttentionBeep(app);
      ClearStatusRow(app);
      return;
    } else if (k == "*") {
      StatusPrompt(app);
      app.con.Write("Char.-List loaded (if any): " + s.CharListName + " - Change:[ENTER] ");
      if (app.con.WaitKey() != key::kEnter) continue;
      if (s.CharListCount <= 1) {
        ErrorBeep(app);
        continue;
      }
      // Choosing a list does not switch mapping on: the prompt returns with the mode it had.
      ChooseCharList(app);
    }
  }
}

}  // namespace kv
