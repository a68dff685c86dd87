// Program entry: the real terminal, the DOS file services and the command processor.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "common/app.h"
#include "config/config.h"
#include "frame/command_line.h"
#include "frame/main_loop.h"
#include "platform/command.h"
#include "platform/dos_fs.h"
#include "platform/terminal_console.h"

int main(int argc, char** argv) {
  kv::DosFs fs;
  std::vector<std::string> args(argv + 1, argv + argc);
  kv::ArgsRequest request = kv::ArgsRequest::Run;
  std::string line = kv::CommandLineFromArgs(fs, args, request);
  if (request != kv::ArgsRequest::Run) {
    // Plain text and no terminal, so "kovalin --help | less" works.
    const std::string text = request == kv::ArgsRequest::Help ? kv::HelpText()
                                                               : std::string(kv::kTitle) + "\n";
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
      std::perror("kovalin: standard output");
      return 1;
    }
    return 0;
  }
  std::string error;
  auto con = kv::TerminalConsole::Open(error);
  if (!con) {
    std::fprintf(stderr, "kovalin: %s\n", error.c_str());
    return 1;
  }
  kv::CommandRunner cmd(fs, *con);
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
