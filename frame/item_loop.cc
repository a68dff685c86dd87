#include "frame/item_loop.h"

#include <algorithm>

#include "common/app.h"
#include "reading/index_file.h"
#include "reading/item_loader.h"
#include "reading/reading.h"
#include "reading/scanner.h"
#include "viewer/viewer.h"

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

void RunItems(App& app) {
  Shared& s = app.s;
  LoadedItem& L = app.loaded;
  L.stop = false;
  for (bool first = true;; first = false) {
    if (first && s.JumpMode == 2) {
      // The index list opens at once; the item it picks is loaded afterwards.
      L.Release();
      L.LineCount = L.ShownLineCount = L.CondensedLines = 0;
      app.view.pending_index = true;
    } else {
      s.CurrentItem = std::clamp(s.CurrentItem, 1, std::max(1, s.ItemCount));
      if (LoadItem(app) == LoadResult::Leave) break;
    }
    ViewItem(app);
    if (L.stop) break;
  }
  L.stop = false;
  L.Release();
  L.LineCount = L.ShownLineCount = L.CondensedLines = 0;
  L.LongItem = false;
  L.LongItemNotice = false;
  L.toggled_item = 0;
  s.LfOnly = 0;
  CloseSource(app);
}

}  // namespace kv
