// Program entry: the real terminal, the DOS file services and the command processor.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "frame/app.h"
#include "frame/command_line.h"
#include "frame/main_loop.h"
#include "platform/command.h"
#include "platform/dos_fs.h"
#include "platform/terminal_console.h"

int main(int argc, char** argv) {
  kv::DosFs fs;
  std::vector<std::string> args(argv + 1, argv + argc);
  bool version = false;
  std::string line = kv::CommandLineFromArgs(fs, args, version);
  if (version) {
    std::printf("%s\n", kv::kTitle);
    return 0;
  }
  std::string error;
  auto con = kv::TerminalConsole::Open(error);
  if (!con) {
    std::fprintf(stderr, "kovalin: %s\n", error.c_str());
    return 1;
  }
  kv::CommandRunner cmd(fs, *con);
  // Our helper programs sit beside the executable in the build tree and in
  // libexec/kovalin when installed.
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    std::string dir(self, size_t(n));
    dir.erase(dir.rfind('/'));
    cmd.AddHelperDir(dir);
    cmd.AddHelperDir(dir + "/../libexec/kovalin");
  }
  cmd.AddHelperDir(KOVALIN_LIBEXEC_SUBDIR);
  kv::App app(*con, fs, cmd);
  app.command_line = line;
  int code = 0;
  try {
    kv::StartUp(app);
    kv::MainLoop(app);
  } catch (const kv::ProgramEnd& e) {
    code = e.code;
  } catch (const std::exception& e) {
    // The terminal is restored before anything is printed.
    con.reset();
    std::fprintf(stderr, "kovalin: %s\n", e.what());
    return 2;
  }
  con.reset();
  return code;
}
