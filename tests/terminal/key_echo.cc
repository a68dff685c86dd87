// Shows each key the terminal console decodes, for the terminal tests: row 1
// holds "#<count> <key>" (NUL keys as "NUL <scan>", others as their byte value).
// Row 2 shows the pid and the screen and terminal rows. "q" ends with status 0;
// "c" crashes on purpose (abort); "s" hands the terminal to the shell command
// given as the argument and takes it back; SIGTERM ends through ProgramEnd
// with 128 + signal.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/app.h"
#include "platform/terminal_console.h"

namespace {

std::string KeyText(const std::string& k) {
  if (kv::key::IsExtended(k)) return "NUL " + std::to_string(static_cast<unsigned char>(k[1]));
  std::string s;
  for (char c : k) s += (s.empty() ? "" : " ") + std::to_string(static_cast<unsigned char>(c));
  return s;
}

void Show(kv::Console& con, int row, const std::string& text, int fg = 7, int bg = 0) {
  con.SetColors(fg, bg);
  con.Locate(row, 1);
  con.BlankRow();
  con.Write(text);
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  auto con = kv::TerminalConsole::Open(error);
  if (!con) {
    std::fprintf(stderr, "key_echo: %s\n", error.c_str());
    return 1;
  }
  int code = 0;
  try {
    con->Clear();
    Show(*con, 1, "#0 ready");
    auto sizes = [&] {
      Show(*con, 2, "pid " + std::to_string(getpid()) + " rows " + std::to_string(con->Rows()) +
                        " device " + std::to_string(con->DeviceRows()));
    };
    sizes();
    // Glyphs and colours for the screen checks: smiley, line, square, e-acute, house.
    Show(*con, 3, std::string("glyphs \x01\xc4\xfe\x82\x7f end"));
    Show(*con, 4, "bright yellow on blue", 14, 1);
    Show(*con, 5, "black on light grey", 0, 7);
    // The last cell of the screen must not scroll it.
    con->Locate(con->Rows(), kv::kScreenCols - 5);
    con->Write("CORNER");
    con->SetColors(7, 0);
    con->Locate(1, 20);
    for (int n = 1;; ++n) {
      std::string k = con->WaitKey();
      if (k == "q") break;
      if (k == "c") std::abort();
      if (k == "s" && argc > 1) {
        con->Suspend();
        int rc = std::system(argv[1]);
        con->Resume();
        Show(*con, 1, "#" + std::to_string(n) + " outside " + std::to_string(rc));
        continue;
      }
      Show(*con, 1, "#" + std::to_string(n) + " " + KeyText(k));
      sizes();
      con->SetColors(7, 0);
    }
  } catch (const kv::ProgramEnd& e) {
    code = e.code;
  }
  con.reset();
  return code;
}
