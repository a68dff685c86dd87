// Flushing one item of a folder near 95 MB (9999 items of ordinary mail lines, 60 to 80
// characters) beside cp of the same file with its copy flushed to disk, in the same run.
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
#include "reading/reading.h"
#include "upkeep/upkeep.h"

namespace kv::bench {
namespace {

// Writes a folder of 9999 items, marks one of them and times Rewrite against cp with sync on the
// same file. FlushOne does this for one kind of line end in a scratch directory of its own, and
// FlushOneItem calls it for CR LF and then LF. Finding and checking the index come before the
// clock starts, so the measured time is that of Rewrite alone.
constexpr int kItems = 9999;

int64_t MakeMailFolder(const std::string& path, const std::string& eol) {
  std::ofstream out(path, std::ios::binary);
  std::string item;
  int64_t size = 0;
  uint32_t seed = 17;
  for (int n = 1; n <= kItems; ++n) {
    const std::string i = std::to_string(n);
    item = "From: Sender Number " + i + " <sender" + i + "@example.org>" + eol +
           "To: reader@example.net" + eol + "Date: Mon, " + std::to_string(1 + n % 28) +
           " Aug 2002 10:12:00 +0200" + eol + "Subject: Message " + i + " of the folder" + eol +
           "Message-ID: <" + i + "@example.org>" + eol + eol;
    for (int l = 0; l < 132; ++l) {
      seed = seed * 1103515245u + 12345u;
      std::string line = "Line " + std::to_string(l) + " of message " + i + ":";
      // Gives 60 to 80 characters before the line end; the filler overshoots and is then cut to
      // this length.
      const size_t len = 60 + (seed >> 16) % 21;
      while (line.size() < len) line += " lorem ipsum dolor";
      line.resize(len);
      item += line + eol;
    }
    // The "." line closes the item. An item has 139 line ends, so the CR LF folder is 1,389,861
    // bytes larger than the LF one.
    item += "." + eol;
    out.write(item.data(), std::streamsize(item.size()));
    size += int64_t(item.size());
  }
  return size;
}

void FlushOne(const char* eol_name, const std::string& eol) {
  Scratch dir;
  const std::string host = dir.path() + "/BOX.TXT";
  const int64_t size = MakeMailFolder(host, eol);
  BenchApp b(dir.path());
  Shared& s = b.app.s;
  s.SourceFile = "C:\\BOX.TXT";
  s.ReadingMode = Mode::MailNews;
  FindIndex(b.app);
  IndexCheck(b.app);
  // Marks item 4999, near the middle, once the index calls above are done with the item table.
  b.app.items.mark[size_t(kItems / 2)] = 1;
  // cp reads the folder from the page cache as the rewrite does; both flush to disk.
  const std::string cp = "cp '" + host + "' '" + dir.path() + "/COPY' && sync '" + dir.path() + "/COPY'";
  // This first copy is not counted; it warms the page cache for the timed one, which overwrites
  // COPY.
  CommandSeconds(cp);
  const double tool = CommandSeconds(cp);
  s.PendingAction = 3;
  const double ours = Seconds([&] { Rewrite(b.app); });
  // The length after the rewrite is printed beside the old size; -1 means the folder could not be
  // opened.
  const int64_t after = [&] {
    DosFile f;
    return b.fs.Open("C:\\BOX.TXT", OpenMode::Read, f) == 0 ? f.Length() : -1;
  }();
  std::printf("flush of 1 of %d items, %.1f MB folder (%s): %.3f s (now %.1f MB); "
              "cp + sync of the folder %.3f s; ratio %.2f\n",
              kItems, double(size) / (1 << 20), eol_name, ours, double(after) / (1 << 20), tool,
              tool > 0 ? ours / tool : 0.0);
  // Adding half a MiB before the shift rounds to the nearest: 100,500,000 bytes are 95.84 MiB and
  // show as 96.
  Report("flush of 1 item, " + std::to_string((size + (1 << 19)) >> 20) + " MB folder, " + eol_name,
         ours, "cp + sync", tool, 1.5);
}

// Both runs share one child process, so the peak memory in the LF row is never below that of the
// CR LF row.
void FlushOneItem() {
  FlushOne("CR LF", "\r\n");
  FlushOne("LF", "\n");
}

const Register flush("flush_one_item", FlushOneItem);

}  // namespace
}  // namespace kv::bench
