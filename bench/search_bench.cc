// Find in Folder on a folder of 9999 items near 95 MB whose search string stands only
// in the last item, beside grep -F -c on the same file; and searches through a 10 MB
// line (Find in Folder, and Find in Item over a long item read from the file).
#include <cstdio>
#include <fstream>
#include <string>

#include "bench/bench.h"
#include "bench/bench_app.h"
#include "common/app.h"
#include "platform/command.h"
#include "platform/dos_fs.h"
#include "platform/script_console.h"
#include "reading/item_loader.h"
#include "viewer/viewer.h"

namespace kv::bench {
namespace {

constexpr int kFolderItems = 9999;
const std::string kNeedle = "quokka-7311";

// Mail lines of 60 to 80 characters; `long_line` bytes on one line of item `at`, and
// the needle at the end of item `at`. The item starts go into the app's table.
int64_t WriteFolder(App& app, const std::string& path, int items, int body, int at,
                    size_t long_line, const std::string& nl) {
  std::ofstream out(path, std::ios::binary);
  app.items.Recreate(items);
  std::string item;
  int64_t pos = 1;
  uint32_t seed = 17;
  for (int n = 1; n <= items; ++n) {
    app.items.start[size_t(n)] = pos;
    item = "From: Writer " + std::to_string(n) + " <w" + std::to_string(n) + "@example.org>" + nl;
    item += "Date: Tue, 3 Sep 2002 09:30:00 +0200" + nl;
    item += "Subject: Report " + std::to_string(n) + nl + nl;
    for (int l = 0; l < body; ++l) {
      seed = seed * 1103515245u + 12345u;
      std::string line = "Paragraph " + std::to_string(l) + " of report " + std::to_string(n) + ":";
      const size_t len = 60 + (seed >> 16) % 21;
      while (line.size() < len) line += " words of mail";
      line.resize(len);
      item += line + nl;
    }
    if (n == at) {
      if (long_line) item += std::string(long_line, 'w') + nl;
      item += "Last line holds the " + kNeedle + nl;
    }
    item += "." + nl;
    out.write(item.data(), std::streamsize(item.size()));
    pos += int64_t(item.size());
  }
  app.s.ItemCount = items;
  return pos - 1;
}

// Find in Folder from item 1 (as after the index list took the string): the best of
// two runs, and the item found.
double FolderSearchSeconds(App& app, int& found) {
  double best = 0;
  for (int run = 0; run < 2; ++run) {
    app.s.CurrentItem = 1;
    app.view.search = kNeedle;
    const double t = Seconds([&] { FindInFolder(app, true); });
    if (run == 0 || t < best) best = t;
  }
  found = app.s.CurrentItem;
  return best;
}

void CompareFolderSearch(const char* what, int items, int body, int at, size_t long_line, bool lf) {
  Scratch dir;
  const std::string host = dir.path() + "/BOX.TXT";
  BenchApp b(dir.path(), kFolderItems);
  const int64_t size = WriteFolder(b.app, host, items, body, at, long_line, lf ? "\n" : "\r\n");
  b.app.s.SourceFile = "C:\\BOX.TXT";
  b.app.s.LfOnly = lf;
  std::string count;
  const double grep = ToolSeconds("LC_ALL=C grep -F -c '" + kNeedle + "' '" + host + "'", count);
  int found = 0;
  const double ours = FolderSearchSeconds(b.app, found);
  std::printf("%s (%s), %d items, %.1f MB: Find in Folder %.3f s, found in item %d; "
              "grep -F -c %.3f s, counted %s; ratio %.2f\n",
              what, lf ? "LF" : "CR LF", items, double(size) / (1 << 20), ours, found, grep,
              count.c_str(), grep > 0 ? ours / grep : 0.0);
  Report(std::string("Find in Folder, ") + what + ", " + (lf ? "LF" : "CR LF"), ours, "grep -F -c",
         grep, long_line ? 0 : 1.0);
}

void FolderSearch() {
  // 134 body lines of 60 to 80 characters make about 95 MB.
  CompareFolderSearch("string only in the last item", kFolderItems, 134, kFolderItems, 0, false);
  CompareFolderSearch("string only in the last item", kFolderItems, 134, kFolderItems, 0, true);
  std::printf("  peak memory %ld KiB\n", PeakKiB());
}

void LongLineSearch() {
  // Item 2 of 3 has a 10 MB line; the string follows it.
  CompareFolderSearch("10 MB line in item 2", 3, 20, 2, 10 << 20, false);

  // Find in Item over a text read in long-item mode: the string on the last line, after
  // the 10 MB line and 100000 short ones.
  Scratch dir;
  const std::string host = dir.path() + "/LONG.TXT";
  int64_t size = 0;
  {
    std::ofstream out(host, std::ios::binary);
    std::string text = "first line\r\n" + std::string(10 << 20, 'w') + "\r\n";
    for (int i = 0; i < 100000; ++i) text += "short line " + std::to_string(i) + "\r\n";
    text += "the " + kNeedle + "\r\n";
    out.write(text.data(), std::streamsize(text.size()));
    size = int64_t(text.size());
  }
  BenchApp b(dir.path(), kFolderItems);
  Shared& s = b.app.s;
  s.SourceFile = "C:\\LONG.TXT";
  s.ReadingMode = Mode::TextHtml;
  s.SourceSize = size;
  b.app.items.Recreate(1);
  b.app.items.start[1] = 1;
  s.ItemCount = s.CurrentItem = 1;
  LoadItem(b.app);
  b.app.view.search = kNeedle;
  b.con.Type("<Enter>");  // the confirmation
  const double ours = Seconds([&] { FindInItem(b.app); });
  std::string count;
  const double grep = ToolSeconds("LC_ALL=C grep -F -c '" + kNeedle + "' '" + host + "'", count);
  const int line = b.app.view.top + b.app.view.cursor_row;
  std::printf("Find in Item, %d lines (long-item mode: %s), %.1f MB with a 10 MB line: %.3f s, "
              "found on line %d; grep -F -c %.3f s; ratio %.2f\n",
              b.app.loaded.ShownLineCount, b.app.loaded.LongItem ? "yes" : "no",
              double(size) / (1 << 20), ours, line, grep, grep > 0 ? ours / grep : 0.0);
  Report("Find in Item past a 10 MB line", ours, "grep -F -c", grep);
}

const Register folder("folder_search", FolderSearch);
const Register long_line("long_line_search", LongLineSearch);

}  // namespace
}  // namespace kv::bench
