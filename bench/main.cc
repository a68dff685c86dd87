// Runs every registered benchmark, or only those named on the command line.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <vector>

#include "bench/bench.h"
#include "platform/memory.h"

namespace kv::bench {

// Runs the chosen benchmarks one after another, each in a forked child, and prints one table after
// the last. In the child, Report writes tab-separated lines to a pipe; RunChild collects them in
// the parent and PrintTable splits them again, so both must agree on the order of cells. The list
// is a local static because Register objects in other files add to it before main starts, in no
// fixed order between files.
std::vector<Bench>& Registry() {
  static std::vector<Bench> all;
  return all;
}

namespace {
// Stays -1 in the parent; RunChild sets it in the child after the fork, before the benchmark runs.
int report_fd = -1;  // where a benchmark's child writes its table lines
}

void Report(const std::string& measure, double ours, const std::string& tool, double tool_seconds,
            double goal, const std::string& note) {
  // A tab or line end inside a measure, tool or note would shift the cells that PrintTable reads.
  std::ostringstream line;
  line << measure << '\t' << ours << '\t' << tool << '\t' << tool_seconds << '\t' << goal << '\t'
       << PeakKiB() << '\t' << note << '\n';
  const std::string text = line.str();
  if (report_fd < 0 || write(report_fd, text.data(), text.size()) != ssize_t(text.size()))
    std::fprintf(stderr, "bench: table line lost: %s", text.c_str());
}

double ToolSeconds(const std::string& command, std::string& output) {
  double seconds = 0;
  for (int run = 0; run < 2; ++run) {
    output.clear();
    seconds = Seconds([&] {
      FILE* p = popen(command.c_str(), "r");
      if (!p) return;
      char buf[256];
      while (std::fgets(buf, sizeof buf, p)) output += buf;
      // pclose waits for the command to end, so its exit belongs to the measured time.
      pclose(p);
    });
  }
  while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
  return seconds;
}

// Runs one benchmark in a child process, so that its peak memory is its own; returns
// its table lines.
std::string RunChild(const Bench& b) {
  int fds[2];
  if (pipe(fds) != 0) {
    std::perror("pipe");
    std::exit(1);
  }
  // Text still buffered at the fork would be copied into the child and printed twice.
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    report_fd = fds[1];
    b.run();
    std::fflush(stdout);
    // _exit skips the parent's inherited exit handlers and flushes no stdio, hence the fflush
    // before it.
    _exit(0);
  }
  // While the parent holds a write end, read would never report the end of the pipe.
  close(fds[1]);
  std::string lines;
  char buf[4096];
  // Drained before waitpid: a child blocked on a full pipe could never exit.
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) lines.append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    std::printf("  (%s ended abnormally, status %d)\n", b.name.c_str(), status);
  return lines;
}

void PrintTable(const std::string& lines) {
  std::printf("\n%-52s %9s  %-12s %9s %7s %6s %8s\n", "measure", "ours s", "tool", "tool s",
              "ratio", "goal", "peak MB");
  std::istringstream in(lines);
  std::string row;
  while (std::getline(in, row)) {
    std::vector<std::string> f;
    std::istringstream cells(row);
    for (std::string c; std::getline(cells, c, '\t');) f.push_back(c);
    // An empty note yields no seventh cell, as getline finds nothing after the last tab; resize
    // puts the empty cell back.
    f.resize(7);
    const double ours = std::atof(f[1].c_str()), tool = std::atof(f[3].c_str());
    const double goal = std::atof(f[4].c_str());
    // A tool time of 0 or -1 gives ratio 0 instead of a division; 1.5 s against 1.2 s gives 1.25,
    // which meets a goal of 1.5.
    const double ratio = tool > 0 ? ours / tool : 0;
    char goal_text[16] = "-";
    if (goal > 0) std::snprintf(goal_text, sizeof goal_text, "%.2f", goal);
    std::printf("%-52s %9.4f  %-12s %9.4f %7.2f %6s %8.1f  %s%s\n", f[0].c_str(), ours, f[2].c_str(),
                tool, ratio, goal_text, std::atof(f[5].c_str()) / 1024,
                goal > 0 ? (ratio <= goal ? "met" : "MISSED") : "", f[6].empty() ? "" : ("  " + f[6]).c_str());
  }
}

double CommandSeconds(const std::string& shell_command) {
  int rc = 0;
  double s = Seconds([&] { rc = std::system(shell_command.c_str()); });
  if (rc != 0) std::fprintf(stderr, "bench: command failed: %s\n", shell_command.c_str());
  return s;
}

int64_t BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

int64_t DefaultBudget() { return LoadMemoryBudget(AvailableMemory()); }

bool BigRows() {
  const char* e = std::getenv("KOVALIN_BENCH_BIG");
  return e && *e && std::string(e) != "0";
}

bool DiskHas(const std::string& dir, int64_t bytes) {
  struct statvfs v {};
  if (statvfs(dir.c_str(), &v) != 0) return false;
  const int64_t spare = int64_t(2) << 30;
  // Counts blocks open to unprivileged users; a request for 1 GiB needs more than 3 GiB free.
  return int64_t(v.f_bavail) * int64_t(v.f_frsize) > bytes + spare;
}

long PeakKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // Linux gives this in KiB; RUSAGE_SELF leaves out the shell commands a benchmark starts.
  return u.ru_maxrss;
}

Scratch::Scratch() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "kvbench-XXXXXX").string();
  // mkdtemp replaces the X's in place, so path_ is taken only afterwards.
  if (!mkdtemp(tmpl.data())) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  path_ = tmpl;
}

Scratch::~Scratch() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace kv::bench

int main(int argc, char** argv) {
  std::string table;
  for (const auto& b : kv::bench::Registry()) {
    bool wanted = argc < 2;
    // Names must match exactly; an argument that matches no benchmark is ignored.
    for (int i = 1; i < argc; ++i) wanted = wanted || b.name == argv[i];
    if (!wanted) continue;
    std::printf("== %s\n", b.name.c_str());
    table += kv::bench::RunChild(b);
  }
  kv::bench::PrintTable(table);
  return 0;
}
