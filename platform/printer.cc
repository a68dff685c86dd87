// Printer devices: LPT1..4, COM1..4 and PRN become a host file that lines are
// appended to, or a command that receives them on its standard input.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "platform/command.h"
#include "platform/dos_fs.h"

namespace kv {

namespace {

// "lpt1:" -> "LPT1"; "" when the name is no printer device. PRN and LPT are LPT1.
std::string DeviceName(std::string_view name) {
  std::string n;
  for (char c : name) n += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  while (!n.empty() && n.back() == ' ') n.pop_back();
  if (!n.empty() && n.back() == ':') n.pop_back();
  if (n == "PRN" || n == "LPT") return "LPT1";
  if (n.size() == 4 && (n.compare(0, 3, "LPT") == 0 || n.compare(0, 3, "COM") == 0) &&
      n[3] >= '1' && n[3] <= '4')
    return n;
  return {};
}

// Host path of a program on a search path; "" when absent.
std::string OnPath(const std::string& path, const std::string& program) {
  size_t from = 0;
  while (from <= path.size()) {
    size_t to = path.find(':', from);
    std::string dir = path.substr(from, to == std::string::npos ? std::string::npos : to - from);
    from = to == std::string::npos ? path.size() + 1 : to + 1;
    // An empty or relative entry means the working folder, where a file from a mail
    // could lie: never looked at, as for every outside command.
    if (dir.empty() || dir[0] != '/') continue;
    std::string p = dir + "/" + program;
    struct stat st;
    if (stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(p.c_str(), X_OK) == 0) return p;
  }
  return {};
}

}  // namespace

bool DosFs::IsPrinterDevice(std::string_view name) { return !DeviceName(name).empty(); }

int DosFs::OpenPrinter(std::string_view device, PrinterStream& out) {
  out.Close();
  std::string dev = DeviceName(device);
  if (dev.empty()) return err::kDriveNotReady;
  std::string target = Env("KOVALIN_" + dev);
  if (target.empty() && dev == "LPT1") {
    target = Env("KOVALIN_PRN");
    if (target.empty()) {
      std::string lpr = OnPath(Env("PATH"), "lpr");
      if (!lpr.empty()) target = "|" + ShellQuote(lpr);
    }
  }
  if (target.empty()) return err::kDriveNotReady;
  FILE* f = nullptr;
  if (target[0] == '|') {
    // A printing command that ends early must give a write error, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    std::fflush(nullptr);
    // Its output would land on the program's screen.
    std::string cmd = "( " + target.substr(1) + "\n) >/dev/null 2>&1";
    f = ::popen(cmd.c_str(), "w");
    out.pipe_ = true;
  } else {
    f = std::fopen(target.c_str(), "ab");
    out.pipe_ = false;
  }
  if (!f) return err::kDriveNotReady;
  out.file_ = f;
  return 0;
}

PrinterStream::~PrinterStream() { Close(); }

int PrinterStream::WriteLine(std::string_view line) {
  if (!file_) return err::kDriveNotReady;
  FILE* f = static_cast<FILE*>(file_);
  if (std::fwrite(line.data(), 1, line.size(), f) != line.size() || std::fputs("\r\n", f) == EOF)
    return err::kDeviceIo;
  return 0;
}

int PrinterStream::Close() {
  if (!file_) return 0;
  FILE* f = static_cast<FILE*>(file_);
  file_ = nullptr;
  if (pipe_) {
    int status = ::pclose(f);
    return (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ? err::kDeviceIo : 0;
  }
  return std::fclose(f) == 0 ? 0 : err::kDeviceIo;
}

}  // namespace kv
