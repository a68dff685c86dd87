// What a user waits for, at this machine's default memory budget, each beside a peer
// timed in the same run: a text opened to its first screen and then to its last line
// (less, less +G, wc -l); a folder's first open (scan and index) beside grep -c and its
// reopen from the index; the same open with and without a configuration file; an mbox
// opened whole beside mutt. With KOVALIN_BENCH_BIG=1 the rows of 1 GB and 4 GB inputs
// run as well, where the disk has room; their inputs are removed afterwards.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/bench_app.h"
#include "common/app.h"
#include "common/keys.h"
#include "config/config.h"
#include "frame/main_loop.h"
#include "platform/command.h"
#include "platform/dos_fs.h"

namespace kv::bench {
namespace {

constexpr int64_t kMiB = 1 << 20;
constexpr int64_t kGiB = 1 << 30;

std::string SizeName(int64_t bytes) {
  return bytes >= kGiB ? std::to_string((bytes + kGiB / 2) / kGiB) + " GB"
                       : std::to_string((bytes + kMiB / 2) / kMiB) + " MB";
}

// False, with a line that says so, when the disk has no room for an input of `bytes`.
bool RoomFor(const Scratch& dir, int64_t bytes, const char* what) {
  if (DiskHas(dir.path(), bytes)) return true;
  std::printf("%s of %s skipped: not enough free disk\n", what, SizeName(bytes).c_str());
  return false;
}

// Notes what the program had read by each key it asked for.
class SessionConsole : public TimedConsole {
 public:
  void Asked() override {
    format.push_back(RowText(Rows()).find("Format: ") != std::string::npos);
    items.push_back(app ? app->s.ItemCount : 0);
    status.push_back(RowText(Rows()));
  }
  const App* app = nullptr;
  std::vector<bool> format;
  std::vector<std::string> status;
  std::vector<int> items;
};

// One visit of the file NAME in `dir` through the main loop with `keys`; the seconds
// from the key that starts the wait to the next key asked for (from the start of the
// main loop for the first), so waits[k] is how long key k - 1 took to answer.
struct Visit {
  std::vector<double> waits;
  std::vector<bool> format;
  std::vector<std::string> status;  // the status row at each key asked for
  int items = 0;
};

Visit RunVisit(const std::string& dir, const std::string& name, Mode mode,
               const std::vector<std::string>& keys, bool configuration) {
  SessionConsole con;
  DosFs fs({{'C', dir}}, 'C', "");
  CommandRunner cmd(fs, con);
  App app(con, fs, cmd);
  con.app = &app;
  if (configuration) ReadConfiguration(app);
  SetUpKeyTables(app);
  app.s.ReadingMode = mode;
  app.s.CurrentPath = "C:\\";
  app.s.SourceFile = "C:\\" + name;
  app.s.CmdLineSource = 1;
  for (const std::string& k : keys) con.Push(k);
  const auto t0 = std::chrono::steady_clock::now();
  try {
    MainLoop(app);
  } catch (const ScriptExhausted&) {
  } catch (const ProgramEnd&) {
  }
  Visit v;
  auto last = t0;
  for (const auto& t : con.at) {
    v.waits.push_back(std::chrono::duration<double>(t - last).count());
    last = t;
  }
  v.format = con.format;
  v.status = con.status;
  v.items = con.items.empty() ? 0 : con.items.back();
  return v;
}

// The wait after the format question was answered, and the one after that; `shown`
// gets the status row the user then saw (the viewer's, or a message instead of text).
bool AfterFormat(const Visit& v, double& first, double& second, std::string* shown = nullptr) {
  for (size_t i = 0; i + 1 < v.waits.size() && i < v.format.size(); ++i) {
    if (!v.format[i]) continue;
    first = v.waits[i + 1];
    second = i + 2 < v.waits.size() ? v.waits[i + 2] : -1;
    if (shown && i + 1 < v.status.size()) {
      *shown = v.status[i + 1];
      shown->erase(0, shown->find_first_not_of(' '));
      shown->resize(std::min<size_t>(shown->size(), 40));
    }
    return true;
  }
  return false;
}

// The last line of a file (without its line end), read from its end.
std::string LastLine(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const std::streamoff size = in.tellg();
  const std::streamoff back = std::min<std::streamoff>(size, 4096);
  std::string tail(size_t(back), '\0');
  in.seekg(size - back);
  in.read(tail.data(), back);
  while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r')) tail.pop_back();
  return tail.substr(tail.find_last_of('\n') + 1);
}

std::string LineNumber(const std::string& path, int n) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  for (int i = 0; i < n && std::getline(in, line); ++i) {
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// A text to its first screen and to its last line, beside less and wc -l.
void TextRows(int64_t bytes, bool crlf) {
  Scratch dir;
  if (!RoomFor(dir, bytes, "text")) return;
  const std::string host = dir.path() + "/BIG.TXT";
  int64_t lines = 0;
  const int64_t size = MakeTextFile(host, bytes, 76, crlf, &lines);
  const std::string what = "text " + SizeName(size) + " " + (crlf ? "CR LF" : "LF");
  std::string count;
  const double wc = ToolSeconds("LC_ALL=C wc -l < '" + host + "'", count);
  // Text near the end of what less shows: its whole screen is drawn when it appears.
  const double less_first = PeerScreenSeconds({"less", host}, LineNumber(host, 20));
  const double less_last = PeerScreenSeconds({"less", "+G", host}, LastLine(host).substr(40));
  Visit v;
  for (int run = 0; run < 2; ++run)  // the second, as for the peers
    // The user waits for the last line: a key typed ahead would be ESC stopping the count.
    v = RunVisit(dir.path(), "BIG.TXT", Mode::TextHtml,
                 {key::kEnter, key::kCtrlPgDn, ScriptConsole::kWaitMark, key::kEsc, key::kEsc}, false);
  double first = -1, end = -1;
  std::string shown;
  AfterFormat(v, first, end, &shown);
  const double last = first >= 0 && end >= 0 ? first + end : -1;  // the answer to the last line
  std::printf("%s: first screen %.4f s, last line %.3f s; less %.4f s, less +G %.3f s, "
              "wc -l %.3f s (%s lines); status row: %s\n",
              what.c_str(), first, last, less_first, less_last, wc, count.c_str(), shown.c_str());
  Report(what + ": first screen", first, "less", less_first, 0, "goal: 10 ms; shown: " + shown);
  Report(what + ": then the last line", last, "less +G", less_last);
  Report(what + ": then the last line", last, "wc -l", wc, 1.2);
}

// A folder's first open beside grep -c, its reopen, and an mbox beside mutt.
void FolderRows(int64_t bytes, bool mbox, bool with_configuration_rows) {
  Scratch dir;
  if (!RoomFor(dir, bytes, mbox ? "mbox" : "folder")) return;
  const std::string host = dir.path() + "/BOX.TXT";
  int written = 0;
  const int64_t size = MakeMailFolder(host, bytes, !mbox, !mbox, &written);
  const std::string what = std::string(mbox ? "mbox " : "folder ") + SizeName(size) + ", " +
                           std::to_string(written) + " items";
  std::string count;
  const char* pattern = mbox ? "^From " : "^\\.\r$";
  const double grep = ToolSeconds(std::string("LC_ALL=C grep -c '") + pattern + "' '" + host + "'",
                                  count);
  const Mode mode = mbox ? Mode::MailMbox : Mode::MailNews;
  // The second of two opens, as for the peers (the first warms the page cache).
  auto first_open = [&](bool configuration) {
    Visit v;
    for (int run = 0; run < 2; ++run) {
      std::remove((dir.path() + "/BOX.T_X").c_str());
      v = RunVisit(dir.path(), "BOX.TXT", mode, {key::kEnter, key::kEsc, key::kEsc, key::kEsc},
                   configuration);
    }
    double first = -1, unused = -1;
    AfterFormat(v, first, unused);
    std::printf("%s first open%s: %.3f s, %d items; grep -c %.3f s, counted %s\n", what.c_str(),
                configuration ? " (configuration file)" : "", first, v.items, grep, count.c_str());
    return first;
  };
  if (with_configuration_rows) {
    const double without = first_open(false);
    std::ofstream(dir.path() + "/KVL-CONF.KVL") << "jumpto index = 0\r\nlarge = 2000000\r\n";
    const double with = first_open(true);
    std::remove((dir.path() + "/KVL-CONF.KVL").c_str());
    Report(what + ": first open, no config", without, "grep -c", grep, 0.6);
    Report(what + ": first open, config file", with, "grep -c", grep, 0.6);
  }
  const double opened = with_configuration_rows ? -1 : first_open(false);
  if (!with_configuration_rows) Report(what + ": first open", opened, "grep -c", grep, 0.6);
  // The next visit: no question, the index is read; the wait to the first screen.
  const Visit again = RunVisit(dir.path(), "BOX.TXT", mode, {key::kEsc, key::kEsc, key::kEsc},
                               false);
  const double reopen = again.waits.empty() ? -1 : again.waits[0];
  std::string ignored;
  const double cat = ToolSeconds("cat '" + dir.path() + "/BOX.T_X'", ignored);
  std::printf("%s reopen from its index: %.4f s, %d items; cat of the index %.4f s\n",
              what.c_str(), reopen, again.items, cat);
  Report(what + ": reopen", reopen, "cat index", cat, 0, "goal: 10 ms");
  if (mbox) {
    const double mutt =
        PeerScreenSeconds({"mutt", "-n", "-F", "/dev/null", "-e", "set folder=" + dir.path(), "-R",
                           "-f", host},
                          "Msgs:" + std::to_string(written) + " ");
    std::printf("  mutt -R -f: index of %d messages shown in %.3f s\n", written, mutt);
    Report(what + ": opened whole", opened, "mutt", mutt);
  }
}

void UserRows() {
  TextRows(95 * kMiB, true);
  TextRows(95 * kMiB, false);
  FolderRows(95 * kMiB, false, true);
  FolderRows(95 * kMiB, true, false);
  if (!BigRows()) {
    std::printf("rows of 1 GB and 4 GB inputs: KOVALIN_BENCH_BIG=1 kovalin_bench user_rows\n");
    return;
  }
  TextRows(kGiB, true);
  TextRows(kGiB, false);
  TextRows(4 * kGiB, false);
  FolderRows(kGiB, false, false);
  FolderRows(kGiB, true, false);
}

const Register rows("user_rows", UserRows);

}  // namespace
}  // namespace kv::bench
