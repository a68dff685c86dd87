// Placeholders until the viewer commands land: they do nothing visible.
#include "common/app.h"
#include "viewer/viewer.h"

namespace kv {

bool Decode(App&) { return false; }

}  // namespace kv
