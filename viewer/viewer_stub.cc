// Placeholder until the viewer lands.
#include "frame/app.h"
#include "viewer/viewer.h"

namespace kv {

void ViewItem(App& app) { app.loaded.stop = true; }

}  // namespace kv
