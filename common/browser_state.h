// The directory list and the file-series list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kv {

struct DirListing {
  std::vector<std::string> entries;  // 26-character entry lines, index 0..count-1
  int count = 0;
  int64_t bytes_used = 0;
};

struct SeriesList {
  std::vector<std::string> names;    // 12-character name fields, index 1..count (0 unused)
  int count = 0;
};

}  // namespace kv
