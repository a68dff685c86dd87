// The configuration reader on arbitrary bytes: no crash, every setting in range.
#include <cstddef>
#include <cstdint>

#include "config/config.h"
#include "fuzz_support.h"
#include "viewer/viewer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kv;
  // Must come before the read: the file lands in the folder that FuzzApp mounts as C:, replacing
  // the previous input.
  fuzz::WriteInput("kvl-conf.kvl", data, size);
  fuzz::FuzzApp f;
  ReadConfiguration(f.app);
  const Shared& s = f.app.s;
  fuzz::Require(s.DisplayWidth >= 10 && s.DisplayWidth <= 80);
  fuzz::Require(s.ScreenRows >= 10 && s.ScreenRows <= 50 && s.TextRows == s.ScreenRows - 1);
  fuzz::Require(s.TextFg >= 0 && s.TextFg <= 15 && s.TextBg >= 0 && s.TextBg <= 15);
  fuzz::Require(s.MaxItems >= 1 && s.MaxDirEntries >= 1);
  fuzz::Require(s.ReplyFileLast >= 0 && s.ReplyFileLast <= 9);
  // Eleven slots allow indexes 0 to 10, so a ReplyFileLast of at most 9 stays inside the list.
  fuzz::Require(s.ReplyFileNames.size() == 11 && s.CharListFiles.size() == 11);
  fuzz::Require(s.CharListCount >= 0 && s.CharListCount <= 11);
  fuzz::Require(f.app.charlist.pairs.size() <= 255);
  // Maps up to 200 input bytes with whatever pairs the configuration left loaded; only a crash
  // counts here, as the result is ignored.
  for (int mode : {1, 2}) {
    f.app.s.RemapMode = mode;
    std::string line(reinterpret_cast<const char*>(data), size < 200 ? size : 200);
    MapLine(f.app, line);
  }
  return 0;
}
