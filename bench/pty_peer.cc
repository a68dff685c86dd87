// Another full-screen program timed as a user waits for it: started in a terminal of
// 80 x 25 (a pseudo-terminal), until a text appears on its screen.
#include <pty.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench.h"

namespace kv::bench {
namespace {

double OneRun(const std::vector<std::string>& argv, const std::string& marker, double timeout) {
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  int fd = -1;
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = forkpty(&fd, nullptr, nullptr, &ws);
  if (pid < 0) return -1;
  if (pid == 0) {
    setenv("TERM", "xterm", 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  std::string seen;
  double seconds = -1;
  for (;;) {
    const double now =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (now > timeout) break;
    fd_set in;
    FD_ZERO(&in);
    FD_SET(fd, &in);
    timeval tv{0, 100000};
    if (select(fd + 1, &in, nullptr, nullptr, &tv) <= 0) continue;
    char buf[65536];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    // Only the tail can complete the marker: keep what may hold its start.
    seen.append(buf, size_t(n));
    if (seen.find(marker) != std::string::npos) {
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      break;
    }
    if (seen.size() > marker.size()) seen.erase(0, seen.size() - marker.size());
  }
  (void)!write(fd, "q", 1);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(fd);
  return seconds;
}

}  // namespace

double PeerScreenSeconds(const std::vector<std::string>& argv, const std::string& marker,
                         double timeout) {
  // The first run warms the page cache, as for the other tools.
  OneRun(argv, marker, timeout);
  return OneRun(argv, marker, timeout);
}

}  // namespace kv::bench
