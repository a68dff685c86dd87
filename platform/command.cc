#include "platform/command.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/console.h"
#include "platform/dos_fs.h"

namespace kv {

namespace {

bool IsExecutableFile(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(p.c_str(), X_OK) == 0;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// An executable in dir named `name` without regard to case; "" when none.
std::string FindIn(const std::string& dir, const std::string& name) {
  std::string exact = dir + "/" + name;
  if (IsExecutableFile(exact)) return exact;
  DIR* d = opendir(dir.c_str());
  if (!d) return {};
  std::string found;
  while (dirent* e = readdir(d)) {
    if (!EqualNoCase(e->d_name, name)) continue;
    std::string p = dir + "/" + e->d_name;
    if (IsExecutableFile(p) && (found.empty() || p < found)) found = p;
  }
  closedir(d);
  return found;
}

std::vector<std::string> SplitWords(std::string_view s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
    if (j > i) out.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

}  // namespace

std::string ShellQuote(std::string_view text) {
  std::string q = "'";
  for (char c : text) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  q += '\'';
  return q;
}

CommandRunner::CommandRunner(DosFs& fs, Console& con) : fs_(fs), con_(con) {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) {
    std::string exe(buf, size_t(n));
    std::string dir = exe.substr(0, exe.find_last_of('/'));
    if (!dir.empty()) {
      helper_dirs_.push_back(dir);
      helper_dirs_.push_back(dir + "/../libexec/kovalin");
    }
  }
#ifdef KOVALIN_LIBEXEC_SUBDIR
  helper_dirs_.push_back(KOVALIN_LIBEXEC_SUBDIR);
#endif
}

void CommandRunner::AddHelperDir(std::string host_dir) {
  helper_dirs_.insert(helper_dirs_.begin() + added_++, std::move(host_dir));
}

std::string CommandRunner::FindProgram(const std::string& name) const {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : std::string();
  std::vector<std::string> names = {name};
  // DOS program names may carry the extension of a DOS executable.
  if (name.size() > 4) {
    std::string_view ext = std::string_view(name).substr(name.size() - 4);
    if (EqualNoCase(ext, ".EXE") || EqualNoCase(ext, ".COM") || EqualNoCase(ext, ".BAT"))
      names.push_back(name.substr(0, name.size() - 4));
  }
  std::vector<std::string> dirs = helper_dirs_;
  std::string path = fs_.Env("PATH");
  size_t from = 0;
  while (from <= path.size()) {
    size_t to = path.find(':', from);
    std::string dir = path.substr(from, to == std::string::npos ? std::string::npos : to - from);
    from = to == std::string::npos ? path.size() + 1 : to + 1;
    if (!dir.empty()) dirs.push_back(dir);
  }
  for (const auto& n : names)
    for (const auto& d : dirs)
      if (std::string p = FindIn(d, n); !p.empty()) return p;
  return {};
}

std::string CommandRunner::BuildCommandLine(const std::vector<CommandArg>& args) const {
  if (args.empty()) return {};
  std::string line;
  for (size_t i = 0; i < args.size(); ++i) {
    const CommandArg& a = args[i];
    std::string word;
    if (a.kind == CommandArg::DosPath) {
      if (fs_.Resolve(a.value, word) != 0) return {};
      if (i == 0 && !IsExecutableFile(word)) return {};
    } else if (a.kind == CommandArg::FileName && i > 0) {
      if (fs_.Resolve(a.value, word) != 0) return {};
      word = word.substr(word.find_last_of('/') + 1);
    } else if (i == 0 && (a.value.find('\\') != std::string::npos ||
                          (a.value.size() >= 2 && a.value[1] == ':'))) {
      // A program named by its DOS path.
      if (fs_.Resolve(a.value, word) != 0 || !IsExecutableFile(word)) return {};
    } else if (i == 0) {
      word = FindProgram(a.value);
      if (word.empty()) return {};
    } else {
      word = a.value;
    }
    if (i) line += ' ';
    line += ShellQuote(word);
  }
  return line;
}

// Runs argv in the host folder of the current DOS directory and waits for it.
int CommandRunner::RunShellCommand(const std::vector<std::string>& argv) {
  std::string cwd;
  if (fs_.Resolve(std::string(1, fs_.CurrentDrive()) + ":", cwd) != 0) cwd.clear();
  std::vector<char*> cargv;
  for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);

  con_.Suspend();
  std::fflush(nullptr);
  // Like system(3): the program waits, and ^C belongs to the child.
  struct sigaction ignore {}, old_int {}, old_quit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);
  int status = -1;
  pid_t pid = fork();
  if (pid == 0) {
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    signal(SIGPIPE, SIG_DFL);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) {
      // The command still runs, from the program's own folder.
    }
    execv(cargv[0], cargv.data());
    _exit(127);
  }
  if (pid > 0) {
    int ws = 0;
    pid_t r;
    do {
      r = waitpid(pid, &ws, 0);
    } while (r < 0 && errno == EINTR);
    if (r == pid) status = WIFEXITED(ws) ? WEXITSTATUS(ws) : WIFSIGNALED(ws) ? 128 + WTERMSIG(ws) : -1;
  }
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  con_.Resume();
  return status;
}

int CommandRunner::Run(const std::vector<CommandArg>& args) {
  if (args.empty()) return Shell();
  std::string line = BuildCommandLine(args);
  if (line.empty()) return -1;
  return RunShellCommand({"/bin/sh", "-c", line});
}

int CommandRunner::RunTyped(std::string_view line) {
  if (SplitWords(line).empty()) return Shell();
  return RunShellCommand({"/bin/sh", "-c", std::string(line)});
}

int CommandRunner::Shell() {
  std::string shell = fs_.Env("SHELL");
  if (!shell.empty() && shell.find('/') == std::string::npos) shell = FindProgram(shell);
  if (shell.empty() || !IsExecutableFile(shell)) shell = "/bin/sh";
  return RunShellCommand({shell});
}

std::vector<CommandArg> EditorCommand(const CommandRunner& runner) {
  if (!runner.FindProgram("edit").empty()) return {{CommandArg::Program, "edit"}};
  for (const char* var : {"VISUAL", "EDITOR"}) {
    std::vector<std::string> words = SplitWords(runner.fs().Env(var));
    if (words.empty()) continue;
    std::vector<CommandArg> args;
    args.push_back({CommandArg::Program, words[0]});
    for (size_t i = 1; i < words.size(); ++i) args.push_back({CommandArg::Text, words[i]});
    return args;
  }
  return {{CommandArg::Program, "vi"}};
}

std::string EditorProgram(const CommandRunner& runner) { return EditorCommand(runner).front().value; }

std::vector<CommandArg> EditorCommandFor(const CommandRunner& runner, std::string_view setting) {
  std::vector<std::string> words = SplitWords(setting);
  if (words.empty()) return EditorCommand(runner);
  if (words.size() == 1) {
    for (const char* dos : {"EDIT", "EDIT.COM", "EDIT.EXE"})
      if (EqualNoCase(words[0], dos)) return EditorCommand(runner);
  }
  std::vector<CommandArg> args;
  args.push_back({CommandArg::Program, words[0]});
  for (size_t i = 1; i < words.size(); ++i) args.push_back({CommandArg::Text, words[i]});
  return args;
}

}  // namespace kv
