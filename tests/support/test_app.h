// A whole App on a scripted console and a temporary drive C:.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "common/app.h"
#include "platform/command.h"
#include "platform/dos_fs.h"
#include "platform/script_console.h"

namespace kv::test {

// A fresh host directory, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  // Writes a file (host path relative to the directory); parents are created.
  void Write(const std::string& rel, const std::string& bytes) const;
  std::string Read(const std::string& rel) const;
  bool Exists(const std::string& rel) const;
  void MakeDir(const std::string& rel) const;

 private:
  std::string path_;
};

// C: is the temporary directory, current directory its root; 25 rows by default.
struct TestApp {
  explicit TestApp(int rows = 25);
  TempDir dir;
  ScriptConsole con;
  DosFs fs;
  CommandRunner cmd;
  App app;
  // Runs f; returns false when the keys ran out (the test then fails with the screen).
  template <class F>
  bool Run(F&& f);
  bool ended = false;        // ProgramEnd was thrown
  std::string last_screen;   // screen when the keys ran out
};

// Runs f on a scripted console: false when the keys ran out (the screen is then in
// last_screen), `ended` set when the program ended.
template <class F>
bool RunKeys(F&& f, bool& ended, std::string& last_screen) {
  try {
    f();
  } catch (const ScriptExhausted& e) {
    last_screen = e.screen;
    return false;
  } catch (const ProgramEnd&) {
    ended = true;
  }
  return true;
}

template <class F>
bool TestApp::Run(F&& f) {
  return RunKeys(std::forward<F>(f), ended, last_screen);
}

}  // namespace kv::test
