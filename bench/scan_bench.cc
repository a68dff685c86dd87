// Folders of ordinary mail (95 MB and 10 MB regular folders, a 95 MB mbox read as
// Mail/fuzzy and as Mail/mbox) opened as a user opens them, beside grep counting the
// lines the scan keys on; the index load of the same folders beside cat of the index;
// the long-item line table of a 95 MB text beside wc -l.
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <string>

#include "bench/bench.h"
#include "bench/bench_app.h"
#include "common/app.h"
#include "platform/command.h"
#include "platform/dos_fs.h"
#include "platform/script_console.h"
#include "reading/index_file.h"
#include "reading/item_loader.h"
#include "reading/reading.h"
#include "reading/scanner.h"

namespace kv::bench {
namespace {

constexpr int kItems = 9999;
constexpr int64_t kMiB = 1 << 20;

// Opens a generated folder of ordinary mail as a user does (scan, index written, first
// item shown), beside grep counting the lines the scan keys on, then opens it again
// with the index present. Returns the load's time.
double ScanAndLoad(Mode mode, int64_t bytes, double goal) {
  Scratch dir;
  const std::string host = dir.path() + "/BOX.TXT";
  const bool regular = mode == Mode::MailNews;
  int items = 0;
  const int64_t size = MakeMailFolder(host, bytes, true, regular, &items);
  // The folder has CR LF line ends: the patterns carry the CR byte.
  const char* pattern = regular ? "^\\.\r$" : "^From ";
  const std::string grep = std::string("LC_ALL=C grep -c '") + pattern + "' '" + host + "'";
  std::string count;
  const double tool = ToolSeconds(grep, count);

  const OpenResult open = OpenThroughMainLoop(dir.path(), "BOX.TXT", int(mode), DefaultBudget());
  const std::string what = std::string(regular                   ? "folder"
                                       : mode == Mode::MailFuzzy ? "mbox, Mail/fuzzy"
                                                                 : "mbox, Mail/mbox") +
                           " " +
                           std::to_string((size + kMiB / 2) / kMiB) + " MB";
  std::printf("%s: %d items (%d written) opened in %.3f s; grep -c '%s' %.3f s, counted %s\n",
              what.c_str(), open.items, items, open.seconds, regular ? "^\\.$" : "^From ", tool,
              count.c_str());
  Report("open of a " + what, open.seconds, "grep -c", tool, goal);

  // The next visit loads the index and reads nothing of the folder.
  BenchApp b(dir.path());
  Shared& s = b.app.s;
  s.SourceFile = "C:\\BOX.TXT";
  s.ReadingMode = mode;
  int64_t read_before = BytesRead();
  const double load = Seconds([&] {
    FindIndex(b.app);
    IndexCheck(b.app);
  });
  const int64_t read = BytesRead() - read_before;
  std::string ignored;
  const double cat = ToolSeconds("cat '" + dir.path() + "/BOX.T_X'", ignored);
  std::printf("  index load of %d entries: %.4f s, %.2f MB read; cat of the index %.4f s\n",
              s.ItemCount, load, double(read) / kMiB, cat);
  Report("index load of the " + what, load, "cat index", cat);
  return load;
}

void ScanFolder() {
  ScanAndLoad(Mode::MailNews, 95 * kMiB, 0.6);
  ScanAndLoad(Mode::MailNews, 10 * kMiB, 1.0);
  ScanAndLoad(Mode::MailFuzzy, 95 * kMiB, 0);
  ScanAndLoad(Mode::MailMbox, 95 * kMiB, 0.65);
}

void LongItemTable() {
  Scratch dir;
  const std::string host = dir.path() + "/BIG.TXT";
  int64_t lines = 0;
  const int64_t size = MakeTextFile(host, 95 * kMiB, 76, true, &lines);
  std::string count;
  const double wc = ToolSeconds("LC_ALL=C wc -l < '" + host + "'", count);

  BenchApp b(dir.path());
  Shared& s = b.app.s;
  s.SourceFile = "C:\\BIG.TXT";
  s.ReadingMode = Mode::TextHtml;
  b.app.memory_budget = DefaultBudget();
  ExamineSource(b.app);
  b.app.items.Recreate(1);
  b.app.items.start[1] = 1;
  s.ItemCount = 1;
  s.CurrentItem = 1;
  // The load and the count of its lines to the end (Ctrl+PgDn): lines are made as shown.
  const double load = Seconds([&] {
    LoadItem(b.app);
    FindItemEnd(b.app, false);
  });
  std::printf("long-item line table of %.1f MB: %d lines (written %" PRId64
              ") in %.3f s; "
              "wc -l %.3f s, counted %s; ratio %.2f\n",
              double(size) / (1 << 20), b.app.loaded.LineCount, lines, load, wc, count.c_str(),
              wc > 0 ? load / wc : 0.0);
  std::printf("  long-item mode: %s\n", b.app.loaded.LongItem ? "yes" : "no");
  Report("long-item line table, 95 MB item", load, "wc -l", wc, 1.5);
}

const Register scan("scan_folder", ScanFolder);
const Register table("long_item_table", LongItemTable);

}  // namespace
}  // namespace kv::bench
