// Placeholder until character remapping lands.
#include "frame/app.h"
#include "viewer/viewer.h"

namespace kv {

bool MapLine(const App&, std::string&) { return true; }
void RemapPrompt(App&) {}
void LoadCharList(App&, LineReader&) {}

}  // namespace kv
