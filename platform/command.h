// The command processor: runs an outside program with its arguments quoted for the
// shell, so text from a file or a mail can never change what runs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv {

class Console;
class DosFs;

struct CommandArg {
  // FileName: a DOS path of which only the host file's own name (no folder) is passed,
  // as "./-name" when it begins with "-".
  enum Kind { Program, DosPath, Text, FileName } kind = Text;
  std::string value;
};

class CommandRunner {
 public:
  // Starts with the helper folders of the installed program: the executable's own
  // folder (the build tree), ../libexec/kovalin beside it and the install prefix's.
  CommandRunner(DosFs& fs, Console& con);
  // Folders searched before PATH for our own helper programs (added ones first).
  void AddHelperDir(std::string host_dir);
  const std::vector<std::string>& HelperDirs() const { return helper_dirs_; }
  // Folders of the files we ship that are not programs (char-lists, samples): the
  // executable's own folder (the build tree), ../share/kovalin beside it and the
  // install prefix's.
  const std::vector<std::string>& DataDirs() const { return data_dirs_; }
  void AddDataDir(std::string host_dir) { data_dirs_.insert(data_dirs_.begin(), std::move(host_dir)); }
  // Host path of a program found on the helper folders and PATH without regard to
  // case ("HTMSTRIP" finds htmstrip, "EDIT.COM" finds edit, "uxdecode.*" also finds
  // uxdecode.sh); "" when not found. Only absolute PATH entries count: never the
  // working folder. Only executable regular files are found. A program found nowhere
  // runs as the shipped example of that name ("GetHook2.sample" in a data folder).
  std::string FindProgram(const std::string& name) const;
  // The shell command line that would run (arguments single-quoted). Empty when the
  // program cannot be found or a DOS path names an unmapped drive.
  std::string BuildCommandLine(const std::vector<CommandArg>& args) const;
  // Runs with the terminal suspended and restored, in the host folder of the current
  // DOS directory; returns the exit status (128 + signal when killed), or -1 when the
  // program cannot be found or started. An empty list starts an interactive shell.
  int Run(const std::vector<CommandArg>& args);
  // The same, and `said` gets the last line the program wrote to its standard error,
  // which still reaches the terminal as it is written.
  int Run(const std::vector<CommandArg>& args, std::string& said);
  // The user's shell; a notice, when given, is written on the terminal before it starts.
  int Shell(std::string_view notice = {});
  // Runs a command line exactly as the user typed it (never text from a file or a mail).
  int RunTyped(std::string_view line);

  const DosFs& fs() const { return fs_; }

 private:
  int RunShellCommand(const std::vector<std::string>& argv, std::string* said = nullptr,
                      std::string_view notice = {});
  DosFs& fs_;
  Console& con_;
  std::vector<std::string> helper_dirs_;
  std::vector<std::string> data_dirs_;
  size_t added_ = 0;  // helper folders added by AddHelperDir, searched first
};

// Single-quotes a text for /bin/sh: the shell sees one word with these bytes.
std::string ShellQuote(std::string_view text);

// The editor behind "edit": `edit` on the search path, else $VISUAL, $EDITOR, vi.
// $VISUAL and $EDITOR may carry options ("emacs -nw"); they come back split.
std::vector<CommandArg> EditorCommand(const CommandRunner& runner);
std::string EditorProgram(const CommandRunner& runner);  // its first word
// The editor a setting names: "edit" (any case, also EDIT.COM or EDIT.EXE) is the one
// above; anything else is a program with its options, split at blanks.
std::vector<CommandArg> EditorCommandFor(const CommandRunner& runner, std::string_view setting);

}  // namespace kv
