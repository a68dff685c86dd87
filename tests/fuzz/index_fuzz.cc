// The index check and load on arbitrary index files beside a fixed folder: no crash, a
// loaded table always inside the source, in order and the same as the file, and Store
// marks never changes the file's length.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "reading/entry_format.h"
#include "reading/index_file.h"
#include "reading/reading.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kv;
  static const std::string kItem =
      "From: a@x\r\nTo: b@x\r\nSubject: s\r\n\r\nbody\r\n.\r\n";  // 43 bytes
  {
    std::ofstream out(fuzz::Folder() + "/BOX.TXT", std::ios::binary | std::ios::trunc);
    out << kItem << kItem << kItem;
  }
  fuzz::WriteInput("BOX.T_X", data, size);
  fuzz::FuzzApp f;
  Shared& s = f.app.s;
  s.SourceFile = "C:\\BOX.TXT";
  s.CurrentPath = "C:\\";
  s.ReadingMode = Mode::MailNews;
  for (const char* k : {" ", "y", " ", "y", "y"}) f.con.Push(k);
  try {
    FindIndex(f.app);
    IndexCheck(f.app);
  } catch (const ScriptExhausted&) {
    return 0;
  }
  if (!s.IndexPresent) return 0;
  fuzz::Require(s.ItemCount >= 1 && s.ItemCount <= f.app.items.Capacity());
  for (int k = 1; k <= s.ItemCount; ++k) {
    const int64_t start = f.app.items.start[size_t(k)];
    fuzz::Require(start >= 1 && start <= 3 * int64_t(kItem.size()));
    if (k > 1) fuzz::Require(start > f.app.items.start[size_t(k) - 1]);
  }
  const std::string idx = fuzz::Folder() + "/BOX.T_X";
  {
    // The file holds exactly the table's entries: an update never leaves one behind
    // that the table does not have, nor writes a start the table would not load.
    std::ifstream in(idx, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fuzz::Require(text.size() == size_t(82 + 164 * s.ItemCount));
    for (int k = 1; k <= s.ItemCount; ++k)
      fuzz::Require(LeadingNumber(std::string_view(text).substr(size_t(82 + 164 * (k - 1)), 8)) ==
                    f.app.items.start[size_t(k)]);
  }
  const auto before = std::filesystem::file_size(idx);
  for (int k = 1; k <= s.ItemCount; ++k) f.app.items.mark[size_t(k)] = int16_t(k % 4);
  StoreMarks(f.app);
  fuzz::Require(std::filesystem::file_size(idx) == before);
  return 0;
}
