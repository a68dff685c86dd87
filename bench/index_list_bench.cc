// The index list on a folder of 9999 items: opening it, paging to the end and back,
// and the index search. The list reads only the entries it shows, each at its place.
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <string>

#include "bench/bench.h"
#include "common/app.h"
#include "common/keys.h"
#include "platform/command.h"
#include "platform/dos_fs.h"
#include "platform/script_console.h"
#include "upkeep/upkeep.h"

namespace kv::bench {
namespace {

constexpr int kItems = 9999;

std::string Padded(std::string s, size_t w) {
  s.resize(w, ' ');
  return s;
}

// The folder (items of 100 bytes) and its index file, entries as the scanner writes them.
int64_t WriteFolder(const std::string& dir) {
  std::ofstream box(dir + "/BOX.TXT", std::ios::binary);
  std::ofstream idx(dir + "/BOX.T_X", std::ios::binary);
  const int64_t size = int64_t(kItems) * 100;
  idx << Padded("* " + std::to_string(size) + " News/Mail in File C:\\BOX.TXT", 80) << "\r\n";
  char buf[200];
  for (int n = 1; n <= kItems; ++n) {
    std::string item = "From: sender" + std::to_string(n) + "@example.org\r\n\r\nbody";
    item.resize(95, 'x');
    box << item << "\r\n.\r\n";
    std::snprintf(buf, sizeof buf, "%08" PRId64 " -.-  1 Jan 2024 %-27s %-27s",
                  int64_t(n - 1) * 100 + 1, ("Sender " + std::to_string(n)).c_str(), "Reader");
    idx << Padded(buf, 80) << "\r\n";
    std::snprintf(buf, sizeof buf, "%04d %5d %-69s", n, 100, ("Subject " + std::to_string(n)).c_str());
    idx << Padded(buf, 80) << "\r\n";
  }
  return 82 + 164LL * kItems;
}

struct ListApp {
  explicit ListApp(const std::string& dir) : fs({{'C', dir}}, 'C', "") {
    app.s.SourceFile = "C:\\BOX.TXT";
    app.s.IndexFileName = "C:\\BOX.T_X";
    app.s.IndexPresent = 1;
    app.s.CurrentPath = "C:\\";
    app.items.Recreate(kItems);
    app.s.ItemCount = kItems;
    app.s.CurrentItem = 1;
    SetUpKeyTables(app);
  }
  // Runs the list on the keys; bytes read and seconds taken.
  void Run(const std::string& keys, int64_t& bytes, double& seconds) {
    con.Type(keys);
    // Reading /proc/self/io counts itself: measure that once and take it off.
    int64_t probe = BytesRead();
    const int64_t overhead = BytesRead() - probe;
    int64_t before = BytesRead();
    seconds = Seconds([&] { ShowIndexList(app); });
    bytes = BytesRead() - before - overhead;
  }
  ScriptConsole con{25};
  DosFs fs;
  CommandRunner cmd{fs, con};
  App app{con, fs, cmd};
};

void IndexListPaging() {
  Scratch dir;
  const int64_t index_bytes = WriteFolder(dir.path());
  std::printf("folder of %d items, index file %" PRId64 " bytes, 20 list rows\n", kItems,
              index_bytes);
  ListApp list(dir.path());

  int64_t bytes = 0;
  double s = 0;
  list.Run("<Esc>", bytes, s);
  std::printf("  open the list:        %8" PRId64 " bytes read, %8.3f ms\n", bytes, s * 1e3);

  std::string keys;
  const int moves = 500;  // 9999 items are 500 pages of 20
  for (int i = 0; i < moves; ++i) keys += "<PgDn>";
  for (int i = 0; i < moves; ++i) keys += "<PgUp>";
  keys += "<Esc>";
  list.Run(keys, bytes, s);
  const int pages = 1 + 2 * moves;
  std::printf("  to the end and back:  %8" PRId64 " bytes read for %d pages = %" PRId64
              " per page (20 entries of 164 bytes: 3280)\n",
              bytes, pages, bytes / pages);
  const double per_page = s / pages;
  std::printf("                        %8.3f ms per page\n", per_page * 1e3);
  const std::string idx = dir.path() + "/BOX.T_X";
  double cat = CommandSeconds("cat '" + idx + "' > /dev/null");
  std::printf("  cat of the whole index (what a list without positions would read per page): "
              "%.3f ms = %.0f x one page\n",
              cat * 1e3, cat / per_page);

  // The index search reads every entry once when nothing matches.
  list.app.view.search = "no such text";
  list.Run("<F7><Enter><Esc>", bytes, s);
  double grep = CommandSeconds("grep -c -F 'no such text' '" + idx + "' > /dev/null; true");
  std::printf("  F7 index search, no match: %" PRId64 " bytes read, %.3f ms; grep -c -F: %.3f ms; "
              "ratio %.1f\n",
              bytes, s * 1e3, grep * 1e3, s / grep);
  Report("index search of every entry, no match", s, "grep -c -F", grep);
}

const Register reg("index_list", IndexListPaging);

}  // namespace
}  // namespace kv::bench
