// The command processor: runs an outside program with its arguments quoted for the
// shell, so text from a file or a mail can never change what runs.
#pragma once

#include <string>
#include <vector>

namespace kv {

class Console;
class DosFs;

struct CommandArg {
  enum Kind { Program, DosPath, Text } kind = Text;
  std::string value;
};

class CommandRunner {
 public:
  CommandRunner(DosFs& fs, Console& con);
  // Folders searched before PATH for our own helper programs.
  void AddHelperDir(std::string host_dir);
  // Host path of a program found on the helper folders and PATH without regard to
  // case ("HTMSTRIP" finds htmstrip); "" when not found.
  std::string FindProgram(const std::string& name) const;
  // The shell command line that would run (arguments single-quoted). Empty when the
  // program cannot be found.
  std::string BuildCommandLine(const std::vector<CommandArg>& args) const;
  // Runs with the terminal suspended and restored; returns the exit status, or -1 when
  // the program cannot be found or started. An empty list starts an interactive shell.
  int Run(const std::vector<CommandArg>& args);
  int Shell();

 private:
  DosFs& fs_;
  Console& con_;
  std::vector<std::string> helper_dirs_;
};

}  // namespace kv
