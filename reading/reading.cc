// Reading one source: line ends and size, the index check (or text mode), then the
// item loader with the viewer.
#include "reading/reading.h"

#include "common/app.h"
#include "reading/index_file.h"
#include "reading/item_loader.h"
#include "reading/scanner.h"

namespace kv {

namespace {

void ReadAsText(App& app) {
  Shared& s = app.s;
  ExamineSource(app);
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
