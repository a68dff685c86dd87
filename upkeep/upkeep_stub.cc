// Placeholder for upkeep pieces still to come.
#include "common/app.h"
#include "upkeep/upkeep.h"

namespace kv {


}  // namespace kv
