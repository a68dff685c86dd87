// The search-text prompt shared by Find in Item, Find in Folder and the index search.
#include "common/app.h"
#include "common/prompts.h"
#include "platform/console.h"
#include "viewer/viewer.h"

namespace kv {

static const char* KindText(SearchKind kind) {
  switch (kind) {
    case SearchKind::Item: return "ITEM): ";
    case SearchKind::Folder: return "FOLDER): ";
    case SearchKind::Index: return "INDEX): ";
  }
  return "";
}

bool SearchPrompt(App& app, SearchKind kind) {
  std::string& search = app.view.search;
  if (search.empty() && !app.view.grabbed.empty()) search = app.view.grabbed;
  for (;;) {
    if (!search.empty()) {
      StatusPrompt(app);
      app.con.Write("String (in ");
      app.con.Write(KindText(kind));
      app.con.Write("\"" + search + "\"");
      app.con.Column(52);
      app.con.Write(" -- [any key]|[ENTER]|[ESC]");
      std::string k = app.con.WaitKey();
      if (k == key::kEsc) return false;
      if (k == key::kEnter) {
        StatusPrompt(app);
        app.con.Column(11);
        app.con.Write("... searching ");
        if (kind == SearchKind::Folder)
          app.con.Write("through whole FOLDER -- please wait / [ESC] to abort ");
        app.con.Write("...");
        app.con.Refresh();  // the search reads only ESC
        return true;
      }
      search.clear();
    }
    StatusPrompt(app);
    search = app.con.LineInput("Enter search string: ");
    if (search.empty()) return false;
  }
}

}  // namespace kv
