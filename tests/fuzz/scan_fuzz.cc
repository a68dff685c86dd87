// The scanner and the item loader on arbitrary bytes, in each mail mode: no crash, the
// item table within the source and in order, an index file of whole entries or none,
// display lines never wider than the display.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "platform/unicode.h"
#include "reading/index_file.h"
#include "reading/item_loader.h"
#include "reading/reading.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kv;
  if (size > (1 << 16)) return 0;  // test.sh runs it with -max_len=65536
  fuzz::WriteInput("BOX.TXT", data, size);
  std::filesystem::remove(fuzz::Folder() + "/BOX.T_X");
  for (Mode mode : {Mode::MailNews, Mode::MailFuzzy, Mode::MailMbox}) {
    fuzz::FuzzApp f;
    Shared& s = f.app.s;
    s.SourceFile = "C:\\BOX.TXT";
    s.CurrentPath = "C:\\";
    s.ReadingMode = mode;
    s.MailSeparator = "--";
    s.MaxItems = 50;
    s.DisplayWidth = size % 2 ? 80 : 23;
    s.WrapLines = size % 3 == 0;
    for (int i = 0; i < 100; ++i) f.con.Push(i % 2 ? "y" : "n");
    try {
      FindIndex(f.app);
      IndexCheck(f.app);
      fuzz::Require(s.ItemCount >= 1 && s.ItemCount <= s.MaxItems);
      for (int k = 2; k <= s.ItemCount; ++k)
        fuzz::Require(f.app.items.start[size_t(k)] > f.app.items.start[size_t(k) - 1] &&
                      f.app.items.start[size_t(k)] <= int64_t(size));
      const std::string idx = fuzz::Folder() + "/BOX.T_X";
      if (std::filesystem::exists(idx)) {
        fuzz::Require(s.IndexPresent == 1 && s.ItemCount >= 2);
        fuzz::Require(std::filesystem::file_size(idx) == 82 + 164 * uintmax_t(s.ItemCount));
        std::filesystem::remove(idx);
      }
      f.app.memory_budget = size % 5 == 0 ? 40000 : 8 << 20;
      for (int k = 1; k <= s.ItemCount; ++k) {
        s.CurrentItem = k;
        if (LoadItem(f.app) != LoadResult::Ok) break;
        // Decoded lines are UTF-8: their width is counted in screen columns.
        for (int n = 1; n <= f.app.loaded.ShownLineCount; ++n) {
          const std::string line = FetchLine(f.app, n);
          fuzz::Require(ShowsDecodedView(f.app) ? TextColumns(line) <= 80 : line.size() <= 80);
        }
      }
    } catch (const ScriptExhausted&) {
    }
  }
  return 0;
}
