// The char-list loader and the mapping on arbitrary bytes: no crash, at most 255
// pairs of 1 to 8 characters, a line that is kept is never empty.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "viewer/viewer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kv;
  fuzz::WriteInput("list.kvl", data, size);
  fuzz::FuzzApp f;
  DosFile file;
  if (f.fs.Open("list.kvl", OpenMode::Read, file) != 0) return 0;
  LineReader in(&file);
  LoadCharList(f.app, in);
  const auto& pairs = f.app.charlist.pairs;
  fuzz::Require(pairs.size() <= 255);
  for (const auto& [left, right] : pairs) {
    fuzz::Require(!left.empty() && left.size() <= 8 && !right.empty() && right.size() <= 8);
  }
  const std::string text(reinterpret_cast<const char*>(data), size < 300 ? size : 300);
  for (int mode : {1, 2}) {
    f.app.s.RemapMode = mode;
    std::string line = text;
    if (MapLine(f.app, line)) fuzz::Require(!line.empty());
  }
  return 0;
}
