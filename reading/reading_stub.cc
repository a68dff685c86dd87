// Placeholder until the scanner, index file and item loader land.
#include "frame/app.h"
#include "frame/prompts.h"
#include "platform/console.h"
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

void StoreMarks(App& app) { ErrorBeep(app); }
void DropSmallIndex(App&) {}
std::string FetchLine(App&, int) { return {}; }

}  // namespace kv
