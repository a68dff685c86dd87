// Reading one source: line ends and size, the index check (or text mode), then the
// item loader with the viewer.
#include "frame/app.h"
#include "reading/index_file.h"
#include "reading/item_loader.h"
#include "reading/reading.h"
#include "reading/scanner.h"

namespace kv {

namespace {

// Size and line ends of the source; an index load needs the line rule as much as a
// scan does.
void ExamineSource(App& app) {
  Shared& s = app.s;
  DosFile f;
  if (app.fs.Open(s.SourceFile, OpenMode::Read, f) != 0) {
    s.SourceSize = 0;
    s.LfOnly = 0;
    return;
  }
  s.SourceSize = f.Length();
  s.LfOnly = DetectLfOnly(f) ? 1 : 0;
}

void ReadAsText(App& app) {
  Shared& s = app.s;
  s.ReloadState = 0;
  s.PendingAction = 0;
  s.IndexPresent = 0;
  app.items.Recreate(1);
  app.items.start[1] = 1;
  s.ItemCount = 1;
  s.CurrentItem = 1;
  RunItems(app);
}

}  // namespace

void ReadSource(App& app) {
  Shared& s = app.s;
  app.loaded.stop = false;
  ExamineSource(app);
  if (s.ReadingMode == Mode::TextHtml) {
    ReadAsText(app);
    return;
  }
  switch (IndexCheck(app)) {
    case CheckResult::Leave:
      s.LfOnly = 0;
      return;
    case CheckResult::AsText:
      ReadAsText(app);
      return;
    case CheckResult::Read:
      break;
  }
  // The check's states end here; what comes back to the main loop is the viewer's
  // reload request (ReloadState 1) or nothing.
  s.ReloadState = 0;
  RunItems(app);
}

}  // namespace kv
