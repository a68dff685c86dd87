/*
 * Scans /proc/meminfo for one line and turns a byte count into a clamped budget; a failed read
 * gives 0, which the clamp lifts to the floor.
 */
#include "platform/memory.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

namespace kv {

int64_t AvailableMemory() {
  std::ifstream in("/proc/meminfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("MemAvailable:", 0) != 0) continue;
    std::istringstream fields(line.substr(13));
    int64_t kib = 0;
    std::string unit;
    if (!(fields >> kib) || kib < 0) return 0;
    fields >> unit;
    return unit == "kB" || unit.empty() ? kib * 1024 : 0;
  }
  return 0;
}

int64_t LoadMemoryBudget(int64_t available) {
  constexpr int64_t kMin = int64_t(64) << 20;
  constexpr int64_t kMax = int64_t(2) << 30;
  // 8 GiB available gives 2 GiB, 100 MiB gives 64 MiB.
  return std::clamp(available / 4, kMin, kMax);
}

}  // namespace kv
