// Start-up and the source-selection loop.
#pragma once

namespace kv {

struct App;

// Start-up steps 1 to 10 (tables, defaults, configuration, keys, command line, help,
// colours, title). Throws ProgramEnd when the command line or help screen ends the run.
void StartUp(App& app);
// Runs until the user leaves (throws ProgramEnd).
void MainLoop(App& app);
void ReadingMessage(App& app);

}  // namespace kv
