// Placeholders until the viewer commands land: they do nothing visible.
#include "common/app.h"
#include "viewer/viewer.h"

namespace kv {

void CopyFromViewer(App&) {}
void PrintFromViewer(App&) {}
void EditOutputFile(App&) {}
void CopyFromIndexList(App&) {}
bool ChooseJoinTarget(App&) { return false; }

}  // namespace kv
