// Signal handlers for the terminal back end; only async-signal-safe calls here.
#include "platform/signals.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace kv {

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

volatile sig_atomic_t g_stop = 0;
volatile sig_atomic_t g_armed = 0;
char g_reset[512];
size_t g_reset_len = 0;
termios g_saved;
bool g_installed = false;
struct sigaction g_old_stop[std::size(kStopSignals)];
struct sigaction g_old_crash[std::size(kCrashSignals)];
struct sigaction g_old_xfsz;

void OnStop(int signo) {
  // Ctrl+C and Ctrl+\ typed while an outside program has the terminal are for it.
  if (!g_armed && (signo == SIGINT || signo == SIGQUIT)) return;
  if (g_stop == 0) g_stop = signo;
}

void OnCrash(int signo) {
  if (g_armed) {
    g_armed = 0;
    size_t done = 0;
    while (done < g_reset_len) {
      ssize_t n = write(STDOUT_FILENO, g_reset + done, g_reset_len - done);
      if (n <= 0) break;
      done += size_t(n);
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
  }
  // SA_RESETHAND gave the default action back; raise it now.
  raise(signo);
}

}  // namespace

void InstallTerminalSignals(std::string_view reset, const termios& saved) {
  g_reset_len = std::min(reset.size(), sizeof g_reset);
  std::memcpy(g_reset, reset.data(), g_reset_len);
  g_saved = saved;
  g_stop = 0;
  if (g_installed) return;
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnStop;
  sa.sa_flags = 0;  // no SA_RESTART: a blocked read returns so the key loop sees the flag
  for (size_t i = 0; i < std::size(kStopSignals); ++i) sigaction(kStopSignals[i], &sa, &g_old_stop[i]);
  sa.sa_handler = OnCrash;
  sa.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (size_t i = 0; i < std::size(kCrashSignals); ++i) sigaction(kCrashSignals[i], &sa, &g_old_crash[i]);
  // A write past the file size limit then fails like a full disk, and the rewrite that
  // made it puts everything back, instead of the program ending in the middle.
  sa.sa_handler = SIG_IGN;
  sa.sa_flags = 0;
  sigaction(SIGXFSZ, &sa, &g_old_xfsz);
  g_installed = true;
}

void SetTerminalResetArmed(bool armed) { g_armed = armed ? 1 : 0; }

void RemoveTerminalSignals() {
  g_armed = 0;
  if (!g_installed) return;
  for (size_t i = 0; i < std::size(kStopSignals); ++i) sigaction(kStopSignals[i], &g_old_stop[i], nullptr);
  for (size_t i = 0; i < std::size(kCrashSignals); ++i) sigaction(kCrashSignals[i], &g_old_crash[i], nullptr);
  sigaction(SIGXFSZ, &g_old_xfsz, nullptr);
  g_installed = false;
}

int StopSignal() { return g_stop; }

void RequestStop(int signo) {
  if (g_stop == 0) g_stop = signo;
}

}  // namespace kv
