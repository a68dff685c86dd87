// htmstrip: writes the text of an HTML page in code page 437, the character set of
// the reader's screen, so accented letters show without remapping. Uses lynx or w3m
// when one is installed and falls back to its own converter.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "charsets.h"
#include "html_text.h"

namespace {

// The lynx and w3m command lines and the usage text carry their own literal 80, so a change here
// has to be made there as well.
constexpr size_t kWidth = 80;
// Applies to each program run, not to the whole job: if lynx uses it up, w3m still gets a full 60
// seconds before the built-in converter has its turn.
constexpr int kEngineSeconds = 60;

const char* const kUsage =
    "usage: htmstrip [-b] [-v] INPUT [OUTPUT]\n"
    "Writes the text of the HTML page INPUT to OUTPUT in code page 437, lines of at\n"
    "most 80 characters ending in CR LF; links are numbered and listed at the end.\n"
    "Without OUTPUT the text goes beside INPUT, named with .TXT, if no such file exists.\n"
    "Uses lynx -dump, else w3m -dump (found on PATH), else its own converter.\n"
    "  -b, --builtin   use the built-in converter only (also HTMSTRIP_BUILTIN=1)\n"
    "  -v, --verbose   name the converter used on standard error\n"
    "Exit status: 0 written, 1 bad usage, 2 INPUT cannot be read, 3 OUTPUT cannot be\n"
    "written (no OUTPUT is left behind then).\n";

// On a read error `out` keeps the bytes gathered so far, so its contents count only when the
// result is true.
bool ReadWholeFile(const std::string& path, std::string& out) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // The check is made on the open descriptor, so it concerns the very file that is read. It
  // refuses directories and devices, which have no fixed contents to read to an end.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  out.clear();
  char buf[1 << 16];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return false;
    }
    if (n == 0) break;
    out.append(buf, size_t(n));
  }
  close(fd);
  return true;
}

// Opening truncates an existing file at once, so its old contents are gone even if writing fails
// later. A failure after that removes the file, so no partial output stays behind.
bool WriteWholeFile(const std::string& path, const std::string& data) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < data.size()) {
    // write may take fewer bytes than it was offered; `done` moves on by what was taken and the
    // loop offers the rest.
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      unlink(path.c_str());
      return false;
    }
    done += size_t(n);
  }
  // Some file systems report a failed write only at close, so its result decides success too.
  if (close(fd) != 0) {
    unlink(path.c_str());
    return false;
  }
  return true;
}

// A program on PATH, or "".
std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return "";
  std::string all = path;
  size_t start = 0;
  for (;;) {
    size_t e = all.find(':', start);
    std::string dir = all.substr(start, e == std::string::npos ? std::string::npos : e - start);
    if (!dir.empty()) {  // an empty entry would mean the working directory: never
      std::string candidate = dir + "/" + name;
      struct stat st;
      // Directories can pass the X_OK test as well, hence the regular-file check. The first match
      // in PATH order wins.
      if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    if (e == std::string::npos) break;
    start = e + 1;
  }
  return "";
}

// Runs a program with argv (no shell), collecting its standard output. False when
// it cannot be started, fails, or takes longer than the time allowed (then it is
// killed).
bool RunCapture(const std::string& program, const std::vector<std::string>& args,
                std::string& out) {
  int fds[2];
  // Close-on-exec keeps both pipe ends out of the program started. The copy that dup2 makes as
  // descriptor 1 does not inherit the flag, so standard output survives execv.
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  std::vector<char*> argv;
  // These pointers refer to the strings in `args`, which must stay unchanged until execv. The
  // array is built before fork so the child has nothing to allocate.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 2);
    }
    dup2(fds[1], 1);
    execv(program.c_str(), argv.data());
    // _exit skips the exit handlers and stdio buffers copied from the parent. Status 127 makes a
    // failed execv look like any failed run to the check at the end.
    _exit(127);
  }
  // The parent must give up its write end; while it held one, read would never report end of file
  // and every run would last until the deadline.
  close(fds[1]);
  out.clear();
  // One deadline covers the whole run, and the time left is worked out anew on each pass, so a
  // program that trickles output cannot extend it. The steady clock ignores changes to the system
  // time.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kEngineSeconds);
  bool timed_out = false;
  char buf[1 << 16];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) {
      timed_out = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    int r = poll(&p, 1, int(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      timed_out = r == 0;
      if (r < 0) break;
      continue;
    }
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // Zero means that every write end is closed, the normal way out of this loop.
    if (n <= 0) break;
    out.append(buf, size_t(n));
  }
  close(fds[0]);
  // The kill has to come before waitpid, which would otherwise wait for a program that may still
  // be running.
  if (timed_out) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A program ended by a signal fails WIFEXITED, so output cut short by a crash is not accepted.
  return !timed_out && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

// A file URL, so that "#", "?" or ":" in the name cannot be taken for URL syntax.
std::string FileUrl(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string url = "file://localhost";
  // The unsigned type matters: a negative char would be invalid for isalnum and would index
  // outside `hex`. For example, "#" is 0x23 and becomes "%23", and a blank becomes "%20".
  for (unsigned char c : AbsolutePath(path)) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      url += char(c);
    } else {
      url += '%';
      url += hex[c >> 4];
      url += hex[c & 15];
    }
  }
  return url;
}

// Lets a converter that exits with 0 but prints only blanks count as failed, so the next one is
// tried.
bool HasText(const std::vector<std::string>& lines) {
  for (const std::string& l : lines)
    if (l.find_first_not_of(' ') != std::string::npos) return true;
  return false;
}

// lynx and w3m are asked for UTF-8, which is then brought to code page 437 here, so
// every converter gets the same stand-ins for what code page 437 lacks.
bool ConvertWithLynx(const std::string& input, const htmstrip::PageCharset& cs,
                     std::vector<std::string>& lines) {
  std::string lynx = FindOnPath("lynx");
  if (lynx.empty()) return false;
  std::string out;
  if (!RunCapture(lynx,
                  {"lynx", "-dump", "-force_html", "-width=80",
                   "-display_charset=utf-8", "-assume_charset=" + cs.label,
                   "-assume_local_charset=" + cs.label, FileUrl(input)},
                  out))
    return false;
  lines = htmstrip::Utf8Lines(out);
  return HasText(lines);
}

bool ConvertWithW3m(const std::string& input, const htmstrip::PageCharset& cs,
                    std::vector<std::string>& lines) {
  std::string w3m = FindOnPath("w3m");
  if (w3m.empty()) return false;
  std::string out;
  if (!RunCapture(w3m,
                  {"w3m", "-dump", "-T", "text/html", "-cols", "80", "-I", cs.label, "-O",
                   "UTF-8", "-o", "display_link_number=1", FileUrl(input)},
                  out))
    return false;
  lines = htmstrip::Utf8Lines(out);
  return HasText(lines);
}

}  // namespace

int main(int argc, char** argv) {
  bool builtin = false, verbose = false;
  const char* env = std::getenv("HTMSTRIP_BUILTIN");
  // Any value except an empty one or "0" switches the built-in converter on.
  if (env && *env && std::strcmp(env, "0") != 0) builtin = true;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-b" || a == "--builtin") {
      builtin = true;
    } else if (a == "-v" || a == "--verbose") {
      verbose = true;
    } else if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--") {
      // Everything after "--" is a file name, even with a leading "-". The inner loop uses up `i`,
      // which ends the outer one too.
      for (++i; i < argc; ++i) files.push_back(argv[i]);
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "htmstrip: unknown option %s\n%s", a.c_str(), kUsage);
      return 1;
    } else {
      files.push_back(a);
    }
  }
  if (files.size() == 1) {
    // Run on marked lines without an output name: the text goes beside the input,
    // never over a file that is there.
    std::string stem = files[0];
    size_t slash = stem.find_last_of('/'), dot = stem.find_last_of('.');
    // A dot counts as an extension only after the last slash: "a/page.html" gives "a/page.TXT",
    // while "docs.d/page" gives "docs.d/page.TXT".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) stem.erase(dot);
    files.push_back(stem + ".TXT");
    struct stat st;
    // lstat also finds a symbolic link whose target is missing; stat would report nothing there,
    // and the later open would write through the link.
    if (lstat(files[1].c_str(), &st) == 0) {
      // Without a slash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
      // shown.
      std::fprintf(stderr, "htmstrip: %s exists: kept (give OUTPUT to replace it)\n",
                   files[1].substr(files[1].find_last_of('/') + 1).c_str());
      return 3;
    }
  }
  if (files.size() != 2) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  const std::string& input = files[0];
  const std::string& output = files[1];
  std::string page;
  if (!ReadWholeFile(input, page)) {
    std::fprintf(stderr, "htmstrip: cannot read %s\n", input.c_str());
    return 2;
  }
  htmstrip::PageCharset cs = htmstrip::DetectCharset(page);
  // UTF-16 pages bypass lynx and w3m and go straight to the built-in converter.
  bool utf16 = cs.cs == htmstrip::Charset::Utf16Le || cs.cs == htmstrip::Charset::Utf16Be;

  std::vector<std::string> lines;
  const char* used = "built-in";
  // The conditions run in order and stop at the first success. `lines` left by a failed attempt
  // does no harm, since the next converter assigns it afresh.
  if (!builtin && !utf16 && ConvertWithLynx(input, cs, lines)) {
    used = "lynx";
  } else if (!builtin && !utf16 && ConvertWithW3m(input, cs, lines)) {
    used = "w3m";
  } else {
    // The view points into `page`, so nothing is copied. The byte-order mark is skipped only here,
    // because lynx and w3m open the file themselves.
    std::string_view body(page);
    body.remove_prefix(cs.bom);
    lines = htmstrip::HtmlToText(cs.cs == htmstrip::Charset::Iconv
                                     ? htmstrip::DecodeWithIconv(body, cs.label)
                                     : htmstrip::Decode(body, cs.cs),
                                 kWidth);
  }
  if (verbose) std::fprintf(stderr, "htmstrip: %s (%s)\n", used, cs.label.c_str());
  if (!WriteWholeFile(output, htmstrip::FinishText(lines, kWidth))) {
    std::fprintf(stderr, "htmstrip: cannot write %s\n", output.c_str());
    return 3;
  }
  return 0;
}
