// Signals while the terminal is in raw mode: requests to stop are noted for the
// key loop; crashes put the terminal back as it was before they end the program.
#pragma once

#include <termios.h>

#include <string_view>

namespace kv {

// SIGTERM, SIGHUP, SIGINT and SIGQUIT only set the stop signal; SIGSEGV,
// SIGABRT, SIGBUS, SIGFPE and SIGILL write `reset` to the terminal, restore
// `saved` on it and then take their default action. `reset` is copied. SIGXFSZ is
// ignored, so a write past the file size limit fails as on a full disk.
void InstallTerminalSignals(std::string_view reset, const termios& saved);
// Whether a crash should reset the terminal and SIGINT/SIGQUIT stop the program
// (false while an outside program has the terminal).
void SetTerminalResetArmed(bool armed);
// Back to the dispositions found at install time.
void RemoveTerminalSignals();
// The signal that asked the program to stop, 0 when none came.
int StopSignal();
// Notes a stop request from the key loop itself (the terminal went away).
void RequestStop(int signo);

}  // namespace kv
