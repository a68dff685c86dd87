// A whole App on a scripted console over a scratch folder as drive C:, for benchmarks
// that call the program's own functions; and a console that notes when keys are asked.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "common/app.h"
#include "platform/command.h"
#include "platform/dos_fs.h"
#include "platform/script_console.h"

namespace kv::bench {

struct BenchApp {
  explicit BenchApp(const std::string& dir, int max_items = 9999) : fs({{'C', dir}}, 'C', "") {
    app.s.CurrentPath = "C:\\";
    app.s.MaxItems = max_items;
  }
  ScriptConsole con{25};
  DosFs fs;
  CommandRunner cmd{fs, con};
  App app{con, fs, cmd};
};

// Records when the program asks for each key: the first wait after a load is its first
// page shown.
class TimedConsole : public ScriptConsole {
 public:
  std::string WaitKey() override {
    at.push_back(std::chrono::steady_clock::now());
    Asked();
    return ScriptConsole::WaitKey();
  }
  virtual void Asked() {}
  std::vector<std::chrono::steady_clock::time_point> at;
};

}  // namespace kv::bench
