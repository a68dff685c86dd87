// Opening and paging large text files beside wc -l on the same file,
// the HTML test on a text of few line ends, and the HTML converter on a large page.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "frame/item_loop.h"
#include "bench/bench.h"
#include "bench/bench_app.h"
#include "common/app.h"
#include "frame/html_conversion.h"
#include "common/keys.h"
#include "platform/command.h"
#include "platform/dos_fs.h"
#include "platform/script_console.h"
#include "reading/reading.h"

namespace kv::bench {
namespace {

double Between(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

constexpr int64_t kMiB = 1 << 20;

// Opening a 95 MB text of 76-character lines, as a user waits for it.
void OpenText(bool crlf) {
  Scratch dir;
  const std::string host = dir.path() + "/BIG.TXT";
  const int64_t size = MakeTextFile(host, 95 * kMiB, 76, crlf);
  std::string count;
  const double wc = ToolSeconds("LC_ALL=C wc -l < '" + host + "'", count);
  OpenResult r = OpenThroughMainLoop(dir.path(), "BIG.TXT", int(Mode::TextHtml), DefaultBudget());
  const char* ends = crlf ? "CR LF" : "LF";
  std::printf("text open, %.1f MB, %s: first page %.3f s (%s), wc -l %.3f s (%s lines)\n",
              double(size) / kMiB, ends, r.seconds, r.long_item ? "long item" : "line table", wc,
              count.c_str());
  const int64_t extra = r.bytes_read - size;
  std::printf("  bytes read: the file's %lld and %lld more (one read block is %zu)\n",
              (long long)size, (long long)extra, LineReader::kBlock);
  Report(std::string("text open 95 MB, ") + ends, r.seconds, "wc -l", wc, 1.2,
         "read the file + " + std::to_string(extra / 1024) + " KB");
}

// With the memory a machine of today has free, the same text is held as display lines.
void OpenTextInLineTable(bool crlf) {
  Scratch dir;
  const std::string host = dir.path() + "/BIG.TXT";
  MakeTextFile(host, 95 * kMiB, 76, crlf);
  std::string count;
  const double wc = ToolSeconds("LC_ALL=C wc -l < '" + host + "'", count);
  OpenResult r = OpenThroughMainLoop(dir.path(), "BIG.TXT", int(Mode::TextHtml), DefaultBudget());
  std::printf("text open into the line table, %s: %.3f s (%s)\n", crlf ? "CR LF" : "LF", r.seconds,
              r.long_item ? "long item" : "line table");
  Report(std::string("text open 95 MB, ") + (crlf ? "CR LF" : "LF") + ", wrapped lines", r.seconds,
         "wc -l", wc);
}

Register open_table_lf("text_open_line_table", [] { OpenTextInLineTable(false); });
Register open_text_crlf("text_open_crlf", [] { OpenText(true); });
Register open_text_lf("text_open_lf", [] { OpenText(false); });

// Paging through a large text once it is open.
void PageLargeText(bool crlf) {
  Scratch dir;
  const std::string host = dir.path() + "/BIG.TXT";
  const int mb = 95;
  int64_t size = MakeTextFile(host, mb * kMiB, 76, crlf);

  TimedConsole con;
  DosFs fs({{'C', dir.path()}}, 'C', "");
  CommandRunner cmd(fs, con);
  App app(con, fs, cmd);
  SetUpKeyTables(app);
  app.memory_budget = DefaultBudget();
  app.s.ReadingMode = Mode::TextHtml;
  app.s.SourceFile = "C:\\BIG.TXT";
  app.s.CurrentPath = "C:\\";
  const int pages = 200;
  for (int i = 0; i < pages; ++i) con.Push(key::kPgDn);
  con.Push(key::kCtrlPgDn);
  con.Push(key::kCtrlPgUp);
  con.Push(key::kEsc);
  con.Push(key::kEsc);  // in case the viewer asks once more

  try {
    FindIndex(app);
    ReadSource(app);
  } catch (const ScriptExhausted&) {
  } catch (const ProgramEnd&) {
  }
  if (con.at.size() < size_t(pages) + 3) {
    std::printf("paging (%s): the viewer asked for %zu keys only\n", crlf ? "CR LF" : "LF",
                con.at.size());
    return;
  }
  double paging = Between(con.at[0], con.at[size_t(pages)]) / pages;
  double to_end = Between(con.at[size_t(pages)], con.at[size_t(pages) + 1]);
  double to_top = Between(con.at[size_t(pages) + 1], con.at[size_t(pages) + 2]);
  std::printf("paging a %d MB text, %s line ends:\n", mb, crlf ? "CR LF" : "LF");
  std::printf("  per PgDn %.6f s, to the end %.6f s, back to the top %.6f s\n", paging, to_end,
              to_top);
  std::printf("  %.1f MB file\n", double(size) / kMiB);
}

Register page_crlf("text_paging", [] { PageLargeText(true); });

// The HTML test on a large text of few line ends (a log or data dump without them):
// it must find each line's end at memory speed, not look at every byte.
void HtmlTestOnLongLines() {
  Scratch dir;
  const std::string host = dir.path() + "/ONELINE.TXT";
  const int mb = 95;
  {
    std::ofstream out(host, std::ios::binary);
    std::string block(1 << 20, 'x');
    for (size_t i = 0; i < block.size(); i += 100) block[i] = ' ';
    for (int i = 0; i < mb; ++i) {
      if (i == mb / 2) block.back() = '\n';  // one line end in the middle
      out.write(block.data(), std::streamsize(block.size()));
      block.back() = 'x';
    }
  }
  CommandSeconds("cat '" + host + "' > /dev/null");
  double wc = CommandSeconds("wc -l '" + host + "' > /dev/null");
  ScriptConsole con;
  DosFs fs({{'C', dir.path()}}, 'C', "");
  CommandRunner cmd(fs, con);
  App app(con, fs, cmd);
  app.s.ReadingMode = Mode::TextHtml;
  app.s.SourceFile = "C:\\ONELINE.TXT";
  app.s.CurrentPath = "C:\\";
  int64_t read_before = BytesRead();
  auto t0 = std::chrono::steady_clock::now();
  HtmlOutcome r = HtmlTestAndConvert(app);
  double took = Between(t0, std::chrono::steady_clock::now());
  std::printf("HTML test, %d MB in two lines: %.3f s (%s), wc -l %.3f s, ratio %.2f, %.1f MB read\n",
              mb, took, r == HtmlOutcome::Read && !app.s.HtmlPending ? "text" : "?", wc,
              wc > 0 ? took / wc : 0.0, double(BytesRead() - read_before) / (1 << 20));
}

Register html_test_long("html_test_long_lines", HtmlTestOnLongLines);

// htmstrip sits in the build folder, the benchmark one folder below it.
std::string Htmstrip() {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  std::string dir(self, size_t(n));
  for (int up = 0; up < 2; ++up) {
    dir.erase(dir.rfind('/'));
    if (access((dir + "/htmstrip").c_str(), X_OK) == 0) return dir + "/htmstrip";
  }
  return "";
}

// The built-in HTML converter on a page of about 20 MB, beside lynx when installed.
void ConvertLargePage() {
  Scratch dir;
  const std::string page = dir.path() + "/big.html";
  {
    std::ofstream out(page, std::ios::binary);
    out << "<html><head><meta charset=utf-8><title>Big</title></head><body>\n";
    std::string para;
    for (int i = 0; i < 60; ++i) para += "caf\xC3\xA9 word &amp; <b>bold</b> <a href=\"http://x/" + std::to_string(i) + "\">link</a> ";
    for (int i = 0; i < 6000; ++i) out << "<h2>Part " << i << "</h2><p>" << para << "</p>\n<ul><li>one<li>two</ul>\n";
    out << "</body></html>\n";
  }
  std::string htmstrip = Htmstrip();
  if (htmstrip.empty()) {
    std::printf("htmstrip not built beside the benchmark\n");
    return;
  }
  double builtin = CommandSeconds("'" + htmstrip + "' --builtin '" + page + "' '" + dir.path() + "/a.txt'");
  std::ifstream in(page, std::ios::binary | std::ios::ate);
  double mb = double(in.tellg()) / (1 << 20);
  double lynx = -1;
  if (std::system("command -v lynx > /dev/null 2>&1") == 0)
    lynx = CommandSeconds("lynx -dump -force_html -width=80 '" + page + "' > /dev/null");
  double cat = CommandSeconds("cat '" + page + "' > /dev/null");
  std::printf("htmstrip built-in on %.1f MB: %.3f s (cat %.3f s)", mb, builtin, cat);
  if (lynx >= 0) std::printf(", lynx -dump %.3f s, ratio %.2f", lynx, lynx > 0 ? builtin / lynx : 0.0);
  std::printf("\n");
}

Register convert_page("htmstrip_large_page", ConvertLargePage);

}  // namespace
}  // namespace kv::bench
