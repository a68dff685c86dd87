#include "platform/command.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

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

// An executable in dir named `name` without regard to case; with any_ext also one
// named `name` + "." + any extension (the exact name first). "" when none.
std::string FindIn(const std::string& dir, const std::string& name, bool any_ext) {
  std::string exact = dir + "/" + name;
  if (IsExecutableFile(exact)) return exact;
  DIR* d = opendir(dir.c_str());
  if (!d) return {};
  std::string found, with_ext;
  while (dirent* e = readdir(d)) {
    std::string_view n = e->d_name;
    bool same = EqualNoCase(n, name);
    bool ext = any_ext && !same && n.size() > name.size() + 1 && n[name.size()] == '.' &&
               EqualNoCase(n.substr(0, name.size()), name);
    if (!same && !ext) continue;
    std::string p = dir + "/" + e->d_name;
    if (!IsExecutableFile(p)) continue;
    std::string& slot = same ? found : with_ext;
    if (slot.empty() || p < slot) slot = p;
  }
  closedir(d);
  return found.empty() ? with_ext : found;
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
      data_dirs_.push_back(dir);
      data_dirs_.push_back(dir + "/../share/kovalin");
    }
  }
#ifdef KOVALIN_LIBEXEC_SUBDIR
  helper_dirs_.push_back(KOVALIN_LIBEXEC_SUBDIR);
#endif
#ifdef KOVALIN_DATA_SUBDIR
  data_dirs_.push_back(KOVALIN_DATA_SUBDIR);
#endif
}

void CommandRunner::AddHelperDir(std::string host_dir) {
  helper_dirs_.insert(helper_dirs_.begin() + added_++, std::move(host_dir));
}

std::string CommandRunner::FindProgram(const std::string& name) const {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : std::string();
  // "NAME.*": a program of that root name with any extension, or none.
  const bool any_ext = name.size() > 2 && name.compare(name.size() - 2, 2, ".*") == 0;
  const std::string base = any_ext ? name.substr(0, name.size() - 2) : name;
  std::vector<std::string> names = {base};
  // DOS program names may carry the extension of a DOS executable.
  if (!any_ext && name.size() > 4) {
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
    // An empty or relative entry means the working folder, which is where the mail and
    // its decoded attachments lie: a file there must never run as one of our programs.
    if (!dir.empty() && dir[0] == '/') dirs.push_back(dir);
  }
  for (const auto& n : names)
    for (const auto& d : dirs)
      if (std::string p = FindIn(d, n, any_ext); !p.empty()) return p;
  // Your own program of that name always comes first; ours is only the example.
  for (const auto& d : data_dirs_)
    if (std::string p = FindIn(d, base + ".sample", false); !p.empty()) return p;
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
      // A bare name that begins with "-" would be read as an option.
      if (!word.empty() && word[0] == '-') word = "./" + word;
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

namespace {

// Keeps the last non-empty line of what passes through.
void KeepLastLine(std::string& last, std::string& partial, const char* data, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    char c = data[i];
    if (c == '\n' || c == '\r') {
      if (!partial.empty()) last = partial;
      partial.clear();
    } else if (partial.size() < 512) {
      partial += c;
    }
  }
}

// Copies the child's standard error to ours until the child has ended and the pipe
// is drained; a background process of its own that keeps the pipe open cannot hold
// the program up.
int PassErrorsOn(pid_t pid, int fd, std::string& said) {
  std::string partial;
  char buf[4096];
  auto pass = [&](ssize_t n) {
    KeepLastLine(said, partial, buf, size_t(n));
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(2, buf + done, size_t(n - done));
      if (w <= 0) break;
      done += w;
    }
  };
  int ws = 0;
  bool open = true;
  for (;;) {
    if (open) {
      pollfd p{fd, POLLIN, 0};
      int r = poll(&p, 1, 100);
      if (r > 0) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
          pass(n);
          continue;
        }
        if (n < 0 && errno == EINTR) continue;
        open = false;  // every writer is gone
      } else if (r < 0 && errno != EINTR) {
        open = false;
      }
    }
    pid_t w = waitpid(pid, &ws, open ? WNOHANG : 0);
    if (w == pid) break;
    if (w < 0 && errno != EINTR) return -1;
  }
  // What the program wrote before it ended is in the pipe already.
  if (open && fcntl(fd, F_SETFL, O_NONBLOCK) == 0)
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) pass(n);
  if (!partial.empty()) said = partial;
  return WIFEXITED(ws) ? WEXITSTATUS(ws) : WIFSIGNALED(ws) ? 128 + WTERMSIG(ws) : -1;
}

}  // namespace

// Runs argv in the host folder of the current DOS directory and waits for it.
int CommandRunner::RunShellCommand(const std::vector<std::string>& argv, std::string* said,
                                   std::string_view notice) {
  std::string cwd;
  if (fs_.Resolve(std::string(1, fs_.CurrentDrive()) + ":", cwd) != 0) cwd.clear();
  std::vector<char*> cargv;
  for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);

  con_.Suspend();
  std::fflush(nullptr);
  if (!notice.empty()) {
    // The shell starts on a cleared terminal ("cls"), not under what was there before
    // the program started.
    const std::string text = (isatty(1) ? "\033[H\033[2J" : "") + std::string(notice) + "\n";
    for (size_t done = 0; done < text.size();) {
      ssize_t w = write(1, text.data() + done, text.size() - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) break;
      done += size_t(w);
    }
  }
  // Like system(3): the program waits, and ^C belongs to the child.
  struct sigaction ignore {}, old_int {}, old_quit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);
  int status = -1;
  int err_pipe[2] = {-1, -1};
  if (said && pipe2(err_pipe, O_CLOEXEC) != 0) err_pipe[0] = err_pipe[1] = -1;
  pid_t pid = fork();
  if (pid == 0) {
    if (err_pipe[1] >= 0) dup2(err_pipe[1], 2);
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    signal(SIGPIPE, SIG_DFL);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) {
      // The command still runs, from the program's own folder.
    }
    execv(cargv[0], cargv.data());
    _exit(127);
  }
  if (err_pipe[1] >= 0) close(err_pipe[1]);
  if (pid > 0 && err_pipe[0] >= 0) {
    status = PassErrorsOn(pid, err_pipe[0], *said);
  } else if (pid > 0) {
    int ws = 0;
    pid_t r;
    do {
      r = waitpid(pid, &ws, 0);
    } while (r < 0 && errno == EINTR);
    if (r == pid) status = WIFEXITED(ws) ? WEXITSTATUS(ws) : WIFSIGNALED(ws) ? 128 + WTERMSIG(ws) : -1;
  }
  if (err_pipe[0] >= 0) close(err_pipe[0]);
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

int CommandRunner::Run(const std::vector<CommandArg>& args, std::string& said) {
  said.clear();
  std::string line = BuildCommandLine(args);
  if (line.empty()) return -1;
  return RunShellCommand({"/bin/sh", "-c", line}, &said);
}

int CommandRunner::RunTyped(std::string_view line) {
  if (SplitWords(line).empty()) return Shell();
  return RunShellCommand({"/bin/sh", "-c", std::string(line)});
}

int CommandRunner::Shell(std::string_view notice) {
  std::string shell = fs_.Env("SHELL");
  if (!shell.empty() && shell.find('/') == std::string::npos) shell = FindProgram(shell);
  if (shell.empty() || !IsExecutableFile(shell)) shell = "/bin/sh";
  return RunShellCommand({shell}, nullptr, notice);
}

std::vector<CommandArg> EditorCommand(const CommandRunner& runner) {
  // Debian's mailcap package installs "edit" as a link to run-mailcap, which edits
  // nothing without a mailcap rule for the file's type: that one is not an editor.
  if (std::string edit = runner.FindProgram("edit"); !edit.empty()) {
    std::error_code ec;
    if (std::filesystem::canonical(edit, ec).filename() != "run-mailcap" || ec)
      return {{CommandArg::Program, "edit"}};
  }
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
