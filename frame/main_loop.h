// Start-up and the source-selection loop.
#pragma once

namespace kv {

struct App;

// Start-up: tables, defaults, configuration, keys, command line, help screen,
// colours and title. Throws ProgramEnd when the command line or help screen ends the run.
void StartUp(App& app);
// Runs until the user leaves (throws ProgramEnd).
void MainLoop(App& app);
void ReadingMessage(App& app);

}  // namespace kv
