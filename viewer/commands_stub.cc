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
void ToggleReplyMode(App&) {}
void CreateReply(App&) {}
void CopyFromViewer(App&) {}
void PrintFromViewer(App&) {}
void EditOutputFile(App&) {}
void CopyFromIndexList(App&) {}
bool ChooseJoinTarget(App&) { return false; }

}  // namespace kv
