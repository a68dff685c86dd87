// Placeholder until the directory browser lands: asks for a file name.
#include "browser/browser.h"
#include "frame/app.h"
#include "frame/prompts.h"
#include "platform/console.h"

namespace kv {

// Takes a typed file name into BrowseSpec under the current path, or sets ExitRequest = 1 when it
// is empty; the list and series calls gather no entries and just reset the spec, SeriesActive or
// the count.
void Browse(App& app) {
  SplitPath(app);
  StatusPrompt(app);
  std::string name = Trim(app.con.LineInput("File to read: "));
  if (name.empty()) {
    app.s.ExitRequest = 1;
    return;
  }
  app.s.BrowseSpec = app.s.CurrentPath + SlashesToBackslashes(name);
}

void BuildList(App& app) {
  SplitPath(app);
  app.s.BrowseSpec = app.s.CurrentPath + "*.*";
}
void SortEntries(App&) {}
void StartFileSeries(App& app) {
  app.s.SeriesActive = 0;
  SplitPath(app);
  app.s.BrowseSpec = app.s.CurrentPath + "*.*";
}
void CollectSeries(App& app) { app.series.count = 0; }

}  // namespace kv
