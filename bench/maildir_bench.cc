// Opening a Maildir of 10,000 messages through the whole program, the first time (every
// message read) and again (only the folders listed), beside `ls -f` of its cur/ and
// beside mutt opening the same Maildir.
#include <sys/time.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench.h"
#include "bench/bench_app.h"
#include "common/keys.h"
#include "frame/main_loop.h"
#include "platform/console.h"

namespace kv::bench {
namespace {

constexpr int kMessages = 10000;

// Messages of 1 to 6 KB: a real header, body lines of about 70 characters; half of them
// read (in cur/ with S), half new.
void MakeMaildir(const std::string& dir) {
  for (const char* sub : {"", "/cur", "/new", "/tmp"}) std::filesystem::create_directories(dir + sub);
  unsigned x = 11;
  const std::string line = "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusm\n";
  for (int i = 0; i < kMessages; ++i) {
    x = x * 1103515245u + 12345u;
    const bool seen = i % 2 == 0;
    char name[96];
    std::snprintf(name, sizeof name, "/%s/%d.M%uP%dQ%d.benchhost%s", seen ? "cur" : "new",
                  1600000000 + i * 60, (x >> 8) % 1000000u, 4242, i, seen ? ":2,S" : "");
    std::ofstream out(dir + name, std::ios::binary);
    out << "Return-Path: <sender" << i << "@example.org>\n"
        << "From: Sender Number " << i % 97 << " <sender" << i << "@example.org>\n"
        << "To: Reader <reader@example.net>\n"
        << "Date: Mon, " << 1 + i % 28 << " Jan 2024 10:" << 10 + i % 50 << ":00 +0000\n"
        << "Subject: Benchmark message " << i << " about nothing much\n"
        << "Message-ID: <" << i << ".bench@example.org>\n\n";
    for (unsigned l = 0; l < 15 + (x >> 4) % 70; ++l) out << line;
  }
}

// One run of the program: the Maildir typed at the source prompt, the limit notice,
// the first message shown, then leaving. Seconds.
double OpenOnce(const std::string& root, const std::string& cache) {
  BenchApp b(root);
  b.fs.SetEnv("XDG_CACHE_HOME", cache);
  b.con.Type("xC:\\md<Enter><Enter><Esc><Esc><Esc>");
  const double t = Seconds([&] {
    try {
      StartUp(b.app);
      b.app.s.MaxItems = 9999;
      MainLoop(b.app);
    } catch (const ScriptExhausted& e) {
      std::printf("  keys ran out:\n%s\n", e.screen.c_str());
    } catch (const ProgramEnd&) {
    }
  });
  return t;
}

void MaildirBench() {
  Scratch scratch;
  const std::string dir = scratch.path() + "/md", cache = scratch.path() + "/cache";
  MakeMaildir(dir);
  const double first = OpenOnce(scratch.path(), cache);
  double again = 1e9;
  for (int i = 0; i < 3; ++i) again = std::min(again, OpenOnce(scratch.path(), cache));
  double ls = 1e9;
  for (int i = 0; i < 3; ++i) ls = std::min(ls, CommandSeconds("ls -f '" + dir + "/cur' > /dev/null"));
  // mutt reads every message's header on each open (no header cache here).
  double mutt = -1;
  if (std::system("command -v mutt >/dev/null 2>&1 && command -v script >/dev/null 2>&1") == 0) {
    const std::string run = "script -qfc \"TERM=xterm HOME='" + scratch.path() +
                            "' mutt -n -F /dev/null -R -e 'set folder=" + scratch.path() +
                            " quit=yes header_cache=' -f '" + dir + "' -e 'push <quit>'\" /dev/null > /dev/null";
    mutt = 1e9;
    for (int i = 0; i < 3; ++i) mutt = std::min(mutt, CommandSeconds("timeout 60 " + run));
  }
  std::printf("  %d messages (9999 listed: the index holds 9999 entries)\n", kMessages);
  std::printf("  first open (every message read):   %8.2f ms\n", first * 1e3);
  std::printf("  reopen (folders listed, cache):    %8.2f ms\n", again * 1e3);
  std::printf("  ls -f of cur/:                     %8.2f ms\n", ls * 1e3);
  if (mutt >= 0) std::printf("  mutt open and quit:                %8.2f ms\n", mutt * 1e3);
  Report("Maildir of 10000 messages, first open", first, "ls -f cur/", ls);
  Report("Maildir of 10000 messages, reopen", again, "ls -f cur/", ls);
  if (mutt >= 0) Report("Maildir of 10000 messages, first open", first, "mutt open", mutt);
  if (mutt >= 0) Report("Maildir of 10000 messages, reopen", again, "mutt open", mutt);
}

Register reg("maildir_open", MaildirBench);

}  // namespace
}  // namespace kv::bench
