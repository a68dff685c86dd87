// Decoding a large Base64 attachment: marked in the viewer and handed to b64dcode,
// beside coreutils' base64 -d -i (which skips the CRs) on the same file.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "frame/item_loop.h"
#include "bench/bench.h"
#include "common/app.h"
#include "common/keys.h"
#include "platform/command.h"
#include "platform/dos_fs.h"
#include "platform/script_console.h"
#include "reading/reading.h"

namespace kv::bench {
namespace {

// Makes 30 MiB of repeatable bytes, has the shell turn them into Base64 text with CR LF line ends,
// and times two decodings of that text: one by keys typed into ReadSource, one by coreutils.
// ToolsDir gives the folder added to the search for b64dcode; when the program is not found, the
// run ends early and adds no table row. The result is compared with the source bytes, and a
// mismatch goes into the row's note.
constexpr size_t kBytes = 30u << 20;

// The folder of the decoders: the build tree's top, above this program's folder.
std::string ToolsDir() {
  char buf[4096];
  // readlink writes no closing zero, so the string is built from the returned length. The path
  // /b/bench/prog is then cut to /b/bench and to /b.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string exe(buf, size_t(n));
  std::string dir = exe.substr(0, exe.find_last_of('/'));
  return dir.substr(0, dir.find_last_of('/'));
}

void DecodeBench() {
  Scratch scratch;
  const std::string dir = scratch.path();
  {
    std::ofstream out(dir + "/data.bin", std::ios::binary);
    uint32_t x = 99;
    for (size_t i = 0; i < kBytes; ++i) {
      x = x * 1103515245u + 12345u;
      out.put(char(x >> 16));
    }
  }
  CommandSeconds("cd '" + dir + "' && base64 data.bin | sed 's/$/\\r/' > MAIL.TXT");
  DosFs fs({{'C', dir}}, 'C', "");
  ScriptConsole con;
  CommandRunner cmd(fs, con);
  cmd.AddHelperDir(ToolsDir());
  if (cmd.FindProgram("b64dcode.*").empty()) {
    std::printf("  b64dcode not built beside the benchmark\n");
    return;
  }
  App app(con, fs, cmd);
  SetUpKeyTables(app);
  app.s.SourceFile = "C:\\MAIL.TXT";
  app.s.CurrentPath = "C:\\";
  app.s.ReadingMode = Mode::TextHtml;
  app.memory_budget = DefaultBudget();
  double viewer = Seconds([&] {
    // The script must hold the keys before ReadSource asks for them; the time covers the load as
    // well as the decoding.
    con.Type("<F1><C-F8>bOUT.BIN<Enter>x<Esc>");
    ReadSource(app);
  });
  double tool = CommandSeconds("cd '" + dir + "' && base64 -d -i MAIL.TXT > REF.BIN");
  // cmp also fails when OUT.BIN is absent, so a hand-off that wrote nothing counts as wrong.
  bool same = std::system(("cmp -s '" + dir + "/OUT.BIN' '" + dir + "/data.bin'").c_str()) == 0;
  std::printf("  %zu MiB of data, Base64 in a text file, decoded %s\n", kBytes >> 20,
              same ? "byte for byte" : "WRONGLY");
  std::printf("  load, mark all, hand-off and b64dcode:  %8.2f ms\n", viewer * 1e3);
  std::printf("  base64 -d -i of the same file:          %8.2f ms\n", tool * 1e3);
  std::printf("  ratio:                                  %8.2f\n", viewer / tool);
  Report("decode 30 MiB of Base64 (load, mark, b64dcode)", viewer, "base64 -d", tool, 0,
         same ? "" : "decoded WRONGLY");
}

Register reg("decode", DecodeBench);

}  // namespace
}  // namespace kv::bench
