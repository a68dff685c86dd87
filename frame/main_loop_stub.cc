// Placeholder until the main loop lands.
#include "frame/app.h"
#include "frame/main_loop.h"

namespace kv {

void StartUp(App&) {}
void MainLoop(App&) { throw ProgramEnd{}; }
void ReadingMessage(App&) {}

}  // namespace kv
