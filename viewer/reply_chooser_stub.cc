// Placeholder until the reply file name chooser lands.
#include "common/app.h"
#include "viewer/viewer.h"

namespace kv {

bool ChooseReplyFileName(App&) { return false; }

}  // namespace kv
