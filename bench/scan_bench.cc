// The scanner on folders of 9999 items near 95 MB (regular and poorly formatted) beside
// grep counting the lines the scan keys on, the index load of the same folders beside cat
// of the index (and of a 10 MB folder), and the long-item line table of a 95 MB text file
// beside wc -l.
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <string>

#include "bench/bench.h"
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

// Items of a header of seven lines, `body` lines of 70 characters, then a "." line in a
// regular folder or an empty line in a poorly formatted one. 134 lines make about 95 MB
// in all, 11 lines about 10 MB.
int64_t MakeFolder(const std::string& path, int body, bool dot_lines) {
  std::ofstream out(path, std::ios::binary);
  std::string item;
  int64_t size = 0;
  for (int n = 1; n <= kItems; ++n) {
    item.clear();
    item += "Return-Path: <sender" + std::to_string(n) + "@example.org>\r\n";
    item += "Date: Mon, " + std::to_string(1 + n % 28) + " Aug 2002 10:12:00 +0200\r\n";
    item += "From: Sender Number " + std::to_string(n) + " <sender" + std::to_string(n) +
            "@example.org>\r\n";
    item += "To: reader@example.net\r\n";
    item += "Subject: Message number " + std::to_string(n) + " of the benchmark folder\r\n";
    item += "Message-ID: <" + std::to_string(n) + "@example.org>\r\n";
    item += "X-Mailer: Bench 1.0\r\n\r\n";
    for (int l = 0; l < body; ++l) {
      std::string line = "Line " + std::to_string(l) + " of message " + std::to_string(n) + ": ";
      while (line.size() < 70) line += "lorem ipsum ";
      line.resize(70);
      item += line + "\r\n";
    }
    item += dot_lines ? ".\r\n" : "\r\n";
    out.write(item.data(), std::streamsize(item.size()));
    size += int64_t(item.size());
  }
  return size;
}

struct BenchApp {
  explicit BenchApp(const std::string& dir) : fs({{'C', dir}}, 'C', "") {
    app.s.CurrentPath = "C:\\";
    app.s.MaxItems = kItems;
  }
  ScriptConsole con{25};
  DosFs fs;
  CommandRunner cmd{fs, con};
  App app{con, fs, cmd};
};

// The standard tool's time on the file, after one run that warms the page cache. Its
// output is read through a pipe: grep stops at the first match when writing to /dev/null.
double ToolSeconds(const std::string& command, std::string& output) {
  double seconds = 0;
  for (int run = 0; run < 2; ++run) {
    output.clear();
    seconds = Seconds([&] {
      FILE* p = popen(command.c_str(), "r");
      if (!p) return;
      char buf[256];
      while (std::fgets(buf, sizeof buf, p)) output += buf;
      pclose(p);
    });
  }
  while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
  return seconds;
}

// Scans a generated folder with its index written, beside grep counting the lines the
// scan keys on, then opens it again with the index present. Returns the load's time.
double ScanAndLoad(Mode mode, int body) {
  Scratch dir;
  const std::string host = dir.path() + "/BOX.TXT";
  const bool regular = mode == Mode::MailNews;
  const int64_t size = MakeFolder(host, body, regular);
  // The folder has CR LF line ends: the patterns carry the CR byte.
  const char* pattern = regular ? "^\\.\r$" : "^\r$";
  const std::string grep = std::string("LC_ALL=C grep -c '") + pattern + "' '" + host + "'";
  std::string count;
  const double tool = ToolSeconds(grep, count);

  BenchApp b(dir.path());
  Shared& s = b.app.s;
  s.SourceFile = "C:\\BOX.TXT";
  s.ReadingMode = mode;
  const long peak_before = PeakKiB();
  const double scan = Seconds([&] {
    FindIndex(b.app);
    IndexCheck(b.app);
  });
  std::printf(
      "%s: scan of %d items, %.1f MB (index written): %.3f s; grep -c '%s' (CR LF) "
      "%.3f s, counted %s; ratio %.2f\n",
      regular ? "regular folder" : "poorly formatted folder", s.ItemCount,
      double(size) / (1 << 20), scan, regular ? "^\\.$" : "^$", tool, count.c_str(),
      tool > 0 ? scan / tool : 0.0);
  std::printf("  peak memory %ld KiB (before the scan %ld KiB)\n", PeakKiB(), peak_before);

  // The next visit loads the index and reads nothing of the folder.
  int64_t read_before = BytesRead();
  const double load = Seconds([&] {
    FindIndex(b.app);
    IndexCheck(b.app);
  });
  const int64_t read = BytesRead() - read_before;
  std::string ignored;
  const double cat = ToolSeconds("cat '" + dir.path() + "/BOX.T_X'", ignored);
  std::printf(
      "  index load of %d entries: %.4f s, %.2f MB read; cat of the index %.4f s; "
      "ratio %.2f\n",
      s.ItemCount, load, double(read) / (1 << 20), cat, cat > 0 ? load / cat : 0.0);
  return load;
}

void ScanFolder() {
  const double load95 = ScanAndLoad(Mode::MailNews, 134);
  ScanAndLoad(Mode::MailFuzzy, 134);
  const double load10 = ScanAndLoad(Mode::MailNews, 11);
  std::printf("index load, %d entries: 10 MB folder %.4f s, 95 MB folder %.4f s\n", kItems,
              load10, load95);
}

// A text file of about 95 MB with lines of 20 to 99 characters and CR LF ends.
int64_t MakeText(const std::string& path, int64_t& lines) {
  std::ofstream out(path, std::ios::binary);
  std::string block;
  uint32_t seed = 4711;
  int64_t written = 0;
  lines = 0;
  while (written < (int64_t(95) << 20)) {
    block.clear();
    while (block.size() < (1 << 20)) {
      seed = seed * 1103515245u + 12345u;
      const size_t len = 20 + (seed >> 16) % 80;
      for (size_t i = 0; i < len; ++i) block += (i % 6 == 5) ? ' ' : char('a' + i % 26);
      block += "\r\n";
      ++lines;
    }
    out.write(block.data(), std::streamsize(block.size()));
    written += int64_t(block.size());
  }
  return written;
}

void LongItemTable() {
  Scratch dir;
  const std::string host = dir.path() + "/BIG.TXT";
  int64_t lines = 0;
  const int64_t size = MakeText(host, lines);
  std::string count;
  const double wc = ToolSeconds("LC_ALL=C wc -l < '" + host + "'", count);

  BenchApp b(dir.path());
  Shared& s = b.app.s;
  s.SourceFile = "C:\\BIG.TXT";
  s.ReadingMode = Mode::TextHtml;
  ExamineSource(b.app);
  b.app.items.Recreate(1);
  b.app.items.start[1] = 1;
  s.ItemCount = 1;
  s.CurrentItem = 1;
  const double load = Seconds([&] { LoadItem(b.app); });
  std::printf("long-item line table of %.1f MB: %d lines (written %" PRId64
              ") in %.3f s; "
              "wc -l %.3f s, counted %s; ratio %.2f\n",
              double(size) / (1 << 20), b.app.loaded.LineCount, lines, load, wc, count.c_str(),
              wc > 0 ? load / wc : 0.0);
  std::printf("  long-item mode: %s; peak memory %ld KiB\n", b.app.loaded.LongItem ? "yes" : "no",
              PeakKiB());
}

const Register scan("scan_folder", ScanFolder);
const Register table("long_item_table", LongItemTable);

}  // namespace
}  // namespace kv::bench
