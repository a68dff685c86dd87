// Placeholder until the rewrite operations land: a confirmed rewrite changes no file.
#include "common/app.h"
#include "upkeep/upkeep.h"

namespace kv {


}  // namespace kv
