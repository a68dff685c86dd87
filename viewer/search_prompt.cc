// The search-text prompt shared by Find in Item, Find in Folder and the index search.
#include "common/app.h"
#include "common/prompts.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/unicode.h"
#include "viewer/viewer.h"

namespace kv {

// Each label closes the parenthesis opened by "String (in ", so Item with foo reads: String (in
// ITEM): "foo".
static const char* KindText(SearchKind kind) {
  switch (kind) {
    case SearchKind::Item: return "ITEM): ";
    case SearchKind::Folder: return "FOLDER): ";
    case SearchKind::Index: return "INDEX): ";
  }
  return "";
}

// The typed UTF-8 text as code page 437 bytes; false when a character has none.
static bool ToCp437(std::string_view utf8, std::string& out) {
  out.clear();
  for (size_t i = 0; i < utf8.size();) {
    const char32_t c = NextCodePoint(utf8, i);
    const int b = c < 128 ? int(c) : UnicodeToCp437(c);
    if (b < 0) return false;
    out += char(b);
  }
  return true;
}

SearchForms SearchText(const App& app) {
  const ViewerState& v = app.view;
  SearchForms f{v.search, {}};
  if (!v.search_utf8.empty() && v.search_of == v.search)
    f.utf8 = v.search_utf8;
  else  // set from a grabbed line: UTF-8 where it reads as such, else code page 437
    f.utf8 = IsValidUtf8(v.search) ? v.search : Cp437ToUtf8(v.search);
  return f;
}

bool SearchForms::InLine(std::string_view line, bool utf8_line) const {
  if (utf8_line) {
    // Bytes that are UTF-8 themselves match on character bounds; other bytes could
    // hit the middle of a character.
    return line.find(utf8) != std::string_view::npos ||
           (Differ() && IsValidUtf8(bytes) && line.find(bytes) != std::string_view::npos);
  }
  return line.find(bytes) != std::string_view::npos ||
         (Differ() && line.find(utf8) != std::string_view::npos);
}

bool SearchPrompt(App& app, SearchKind kind) {
  std::string& search = app.view.search;
  if (search.empty() && !app.view.grabbed.empty()) search = app.view.grabbed;
  for (;;) {
    if (!search.empty()) {
      StatusPrompt(app);
      app.con.Write("String (in ");
      app.con.Write(KindText(kind));
      app.con.Write("\"");
      app.con.WriteUtf8(SearchText(app).utf8);
      app.con.Write("\"");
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
    const std::string typed = app.con.TextInput("Enter search string: ");
    if (typed.empty()) {
      search.clear();
      return false;
    }
    if (!ToCp437(typed, search)) search = typed;
    app.view.search_utf8 = typed;
    app.view.search_of = search;
  }
}

}  // namespace kv
