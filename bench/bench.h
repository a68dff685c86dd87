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

// Seconds a shell command takes (its output discarded by the command itself).
double CommandSeconds(const std::string& shell_command);
// Bytes this process has read through read(2) and friends so far (/proc/self/io rchar).
int64_t BytesRead();
// Peak resident memory of this process in KiB.
long PeakKiB();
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
