// Placeholder until the index list lands.
#include "frame/app.h"
#include "upkeep/upkeep.h"

namespace kv {

void ShowIndexList(App&) {}
void Rewrite(App&) {}

}  // namespace kv
