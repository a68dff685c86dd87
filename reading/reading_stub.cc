// Placeholder until the scanner, index file and item loader land.
#include "frame/app.h"
#include "frame/prompts.h"
#include "platform/console.h"
#include "platform/dos_fs.h"
#include "reading/reading.h"

namespace kv {

void FindIndex(App& app) { app.s.ReloadState = 0; }

void ReadSource(App& app) {
  StatusPrompt(app);
  app.con.Write("Reading is not available yet - [any key]");
  app.con.WaitKey();
  app.s.BrowseSpec = app.s.SourceFile;
  app.s.SourceFile.clear();
  SplitPath(app);
  app.s.BrowseSpec = app.s.CurrentPath + "*.*";
  app.s.ReloadState = 0;
}

// Only sounds the error beep; the marks in the item table stay as they are.
void StoreMarks(App& app) { ErrorBeep(app); }
void DropSmallIndex(App&) {}
// Lines are numbered from 1: slot 0 is not handed out, and an n outside the loaded text gives an
// empty string.
std::string FetchLine(App& app, int n) {
  const auto& lines = app.loaded.lines;
  return n >= 1 && size_t(n) < lines.size() ? lines[size_t(n)] : std::string();
}

bool ReadIndexEntry(App& app, int n, std::string& line1, std::string& line2) {
  if (!app.s.IndexPresent || app.s.IndexFileName.empty() || n < 1 || n > app.s.ItemCount) return false;
  DosFile f;
  if (app.fs.Open(app.s.IndexFileName, OpenMode::Read, f)) return false;
  char buf[164];
  size_t got = 0;
  // Entries are 164 bytes after an 82-byte head, so entry 1 starts at position 83 and entry 2 at
  // 247. 162 bytes are enough, since the second text ends at offset 82 + 80.
  if (f.ReadAt(83 + 164 * int64_t(n - 1), buf, sizeof buf, got) || got < 162) return false;
  line1.assign(buf, 80);
  line2.assign(buf + 82, 80);
  return true;
}

}  // namespace kv
