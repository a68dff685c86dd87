// Runs every registered benchmark, or only those named on the command line.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>

#include "bench/bench.h"

namespace kv::bench {

std::vector<Bench>& Registry() {
  static std::vector<Bench> all;
  return all;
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

long PeakKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

Scratch::Scratch() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "kvbench-XXXXXX").string();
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
  for (const auto& b : kv::bench::Registry()) {
    bool wanted = argc < 2;
    for (int i = 1; i < argc; ++i) wanted = wanted || b.name == argv[i];
    if (!wanted) continue;
    std::printf("== %s\n", b.name.c_str());
    b.run();
  }
  return 0;
}
