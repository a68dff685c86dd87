// Placeholders until the viewer commands land: they do nothing visible.
#include "common/app.h"
#include "viewer/viewer.h"

namespace kv {

void FindInItem(App&) {}
ViewerStep FindInFolder(App&, bool) { return ViewerStep::Stay; }
void GrabLine(App&) {}
void RunBatch(App&) {}
std::string StatusLineEditor(App&, const std::string& text) { return text; }
void ViewerDosShell(App&) {}
bool Decode(App&) { return false; }
void ToggleReplyMode(App&) {}
void CreateReply(App&) {}
void AppendQuotedLines(App&) {}

}  // namespace kv
