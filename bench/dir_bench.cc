// Listing, sorting and drawing a directory of 5000 files, beside `ls -l` of it.
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "bench/bench.h"
#include "browser/browser.h"
#include "common/app.h"
#include "common/keys.h"
#include "platform/command.h"
#include "platform/dos_fs.h"
#include "platform/script_console.h"

namespace kv::bench {
namespace {

// Fills a scratch folder with files of made-up names, sizes and dates, then times the browser's
// listing, sorting and paging on it through one App. Each figure is the best of five runs, ls
// included. The sorts work on the entries that the listing left in the App, so the listing has to
// be timed first.
constexpr int kFiles = 5000;

// Every fourth name is a long host name, so the listing also makes aliases.
void MakeDirectory(const std::string& dir) {
  unsigned x = 7;
  for (int i = 0; i < kFiles; ++i) {
    // A fixed seed and wrapping unsigned arithmetic give the same names, sizes and dates on each
    // run.
    x = x * 1103515245u + 12345u;
    char name[64];
    if (i % 4 == 0) {
      std::snprintf(name, sizeof name, "/Long mail folder %05u.mbox", (x >> 4) % 100000u);
    } else {
      std::snprintf(name, sizeof name, "/M%06u.%03u", (x >> 4) % 1000000u, unsigned(i % 1000));
    }
    std::string path = dir + name;
    { std::ofstream out(path); }
    // The block above has closed the new file, so it exists by now. truncate sets a length below
    // 5,000,000 without writing any data, which keeps 5000 files quick to make.
    if (truncate(path.c_str(), off_t((x >> 3) % 5000000u)) != 0) std::perror("truncate");
    struct timeval tv[2] = {};
    // The remainder is taken before the sum, so times run from 900000000 to 1599999999, that is
    // from 1998 to 2020. They are set last because truncate would change the modification time
    // again.
    tv[0].tv_sec = tv[1].tv_sec = time_t(900000000 + (x >> 2) % 700000000u);
    utimes(path.c_str(), tv);
  }
}

template <class F>
double Best(int runs, F&& f) {
  // The smallest time is the one least disturbed by other work on the machine; 1e9 only has to be
  // larger than a real run.
  double best = 1e9;
  for (int i = 0; i < runs; ++i) best = std::min(best, Seconds(f));
  return best;
}

void DirBench() {
  Scratch scratch;
  MakeDirectory(scratch.path());
  DosFs fs({{'C', scratch.path()}}, 'C', "");
  ScriptConsole con;
  CommandRunner cmd(fs, con);
  App app(con, fs, cmd);
  SetUpKeyTables(app);
  // The limit lies well above kFiles, leaving room for the whole folder.
  app.s.MaxDirEntries = 32767;

  double list = Best(5, [&] {
    app.s.BrowseSpec = "C:\\*.*";
    BuildList(app);
  });
  double sort[3];
  const char* keys[3] = {"r", "e", "d"};
  for (int k = 0; k < 3; ++k) {
    app.s.SortKey = keys[k];
    sort[k] = Best(5, [&] { SortEntries(app); });
  }
  app.s.SortKey = "r";
  // A browser call: listing, the screen, then walking to the end and back one page.
  double browse = Best(5, [&] {
    // Spec, cursor count and keys are set anew for each run, so that all five start alike; the
    // closing Esc ends the call.
    app.s.BrowseSpec = "C:\\*.*";
    app.s.CursorRestoreCount = 0;
    for (int i = 0; i < 300; ++i) con.Type("<PgDn>");
    con.Type("<End><PgUp><Esc>");
    Browse(app);
  });
  // The time includes starting a shell and ls itself, which the browser's figure has no
  // counterpart for.
  double ls = Best(5, [&] { CommandSeconds("ls -l '" + scratch.path() + "' > /dev/null"); });

  std::printf("  %d files (%d listed)\n", kFiles, app.dir.count);
  std::printf("  build list (search, entry lines, sort): %8.2f ms\n", list * 1e3);
  std::printf("  sort by name / ext / date:              %8.2f / %.2f / %.2f ms\n", sort[0] * 1e3,
              sort[1] * 1e3, sort[2] * 1e3);
  std::printf("  browse (list, draw, 300 PgDn, End):     %8.2f ms\n", browse * 1e3);
  std::printf("  ls -l of the same directory:            %8.2f ms\n", ls * 1e3);
  std::printf("  ratio build list / ls -l:               %8.2f\n", list / ls);
  Report("directory list of " + std::to_string(kFiles) + " files", list, "ls -l", ls);
}

Register reg("dir_list", DirBench);

}  // namespace
}  // namespace kv::bench
