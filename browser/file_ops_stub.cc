// Placeholder until the list window lands.
#include "browser/browser.h"
#include "browser/file_ops.h"
#include "common/app.h"

namespace kv {

void PickFromList(App&, ListMode, const std::string&, std::string&, bool) {}

}  // namespace kv
