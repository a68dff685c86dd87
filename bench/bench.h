// A tiny benchmark registry: each bench file registers named runs; bench/main.cc runs
// them all (or those named on the command line) and each prints its own figures.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace kv::bench {

struct Bench {
  std::string name;
  void (*run)();
};

std::vector<Bench>& Registry();

struct Register {
  Register(const char* name, void (*run)()) { Registry().push_back({name, run}); }
};

// Wall-clock seconds of f().
template <class F>
double Seconds(F&& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// One line of the closing table: a measure, our time, the standard tool's time on the
// same input in the same run, and the goal for the ratio (0: none). Peak memory is
// that of the benchmark's own process (each benchmark runs in a child of its own).
void Report(const std::string& measure, double ours, const std::string& tool, double tool_seconds,
            double goal = 0, const std::string& note = "");

// Seconds a shell command takes (its output discarded by the command itself).
double CommandSeconds(const std::string& shell_command);
// Bytes this process has read through read(2) and friends so far (/proc/self/io rchar).
int64_t BytesRead();
// Peak resident memory of this process in KiB.
long PeakKiB();
// The standard tool's time on a file, after one run that warms the page cache. Its
// output is read through a pipe (GNU grep stops at the first match when writing to
// /dev/null); `output` gets it without the final line end.
double ToolSeconds(const std::string& command, std::string& output);

// Seconds from starting a full-screen program in an 80 x 25 pseudo-terminal until
// `marker` appears in what it writes (-1: not within `timeout`); the second of two runs.
double PeerScreenSeconds(const std::vector<std::string>& argv, const std::string& marker,
                         double timeout = 120);

// The memory budget a user's run gets on this machine.
int64_t DefaultBudget();

// True when the rows of 1 GB and 4 GB inputs were asked for (KOVALIN_BENCH_BIG=1).
bool BigRows();
// True when the folder holding `dir` has `bytes` free, with room to spare.
bool DiskHas(const std::string& dir, int64_t bytes);

// Inputs made of ordinary mail and text lines. A mail folder of items of 2 KB to 100 KB
// (a real header, body lines of 60 to 80 characters), about `bytes` long, with CR LF or
// LF line ends, items ending with a "." line (regular) or with an empty line and the
// next "From " line (an mbox). Returns the size written; `items` gets the item count.
int64_t MakeMailFolder(const std::string& path, int64_t bytes, bool crlf, bool dot_lines,
                       int* items = nullptr);
// A text of lines of `line_length` characters of words, about `bytes` long.
int64_t MakeTextFile(const std::string& path, int64_t bytes, int line_length, bool crlf,
                     int64_t* lines = nullptr);

// A fresh temporary directory, removed by the destructor.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace kv::bench

namespace kv::bench {

// What a user waits for: the whole program from the answer to the format question to the
// first screen drawn, for the file NAME in the folder `dir` (no index beside it), read in
// `mode` with `budget` bytes of free memory. Seconds, or -1 when the program did not get
// that far; `items` and `long_item` tell what it read.
struct OpenResult {
  double seconds = -1;
  int items = 0;
  bool long_item = false;
  int64_t bytes_read = 0;
};
OpenResult OpenThroughMainLoop(const std::string& dir, const std::string& name, int mode,
                               int64_t budget);

}  // namespace kv::bench
