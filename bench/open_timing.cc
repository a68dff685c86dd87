// The program opened as a user opens it, timed from the format answer to the first page.
#include <chrono>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/bench_app.h"
#include "common/app.h"
#include "common/keys.h"
#include "frame/main_loop.h"
#include "platform/command.h"
#include "platform/dos_fs.h"
#include "platform/script_console.h"

namespace kv::bench {
namespace {

// Notes, with each key asked for, whether the format question was on screen and what
// the loader had read by then.
class OpenConsole : public TimedConsole {
 public:
  void Asked() override {
    format.push_back(RowText(Rows()).find("Format: ") != std::string::npos);
    long_item.push_back(app && app->loaded.LongItem);
    items.push_back(app ? app->s.ItemCount : 0);
  }
  const App* app = nullptr;
  std::vector<bool> format, long_item;
  std::vector<int> items;
};

}  // namespace

OpenResult OpenThroughMainLoop(const std::string& dir, const std::string& name, int mode,
                               int64_t budget) {
  OpenConsole con;
  DosFs fs({{'C', dir}}, 'C', "");
  CommandRunner cmd(fs, con);
  App app(con, fs, cmd);
  con.app = &app;
  SetUpKeyTables(app);
  app.memory_budget = budget;
  app.s.ReadingMode = Mode(mode);
  app.s.CurrentPath = "C:\\";
  app.s.SourceFile = "C:\\" + name;
  app.s.CmdLineSource = 1;
  app.items.RecreateUpTo(app.s.MaxItems);  // the user's default: no item limit
  con.Push(key::kEnter);  // the format question: as offered
  con.Push(key::kEsc);    // leave the item
  OpenResult r;
  const int64_t read_before = BytesRead();
  try {
    MainLoop(app);
  } catch (const ScriptExhausted&) {
  } catch (const ProgramEnd&) {
  }
  for (size_t i = 0; i + 1 < con.at.size(); ++i) {
    if (!con.format[i]) continue;
    r.seconds = std::chrono::duration<double>(con.at[i + 1] - con.at[i]).count();
    r.items = con.items[i + 1];
    r.long_item = con.long_item[i + 1];
    break;
  }
  r.bytes_read = BytesRead() - read_before;
  return r;
}

}  // namespace kv::bench
