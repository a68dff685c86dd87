// The built program with GNU-style arguments: --help and --version print plain text
// on standard output and end with status 0, with no terminal at all.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/test_app.h"

namespace kv {
namespace {

struct Outcome {
  int status = -1;
  std::string out, err;
};

// Runs the program with `args` through /bin/sh: standard input from /dev/null,
// standard error to a file, no TERM, so nothing can reach a terminal. Standard output
// goes through `pipe` (a shell command, or none) into a file, or into `out_to`.
Outcome RunProgram(const std::string& args, const std::string& pipe = "",
                   const std::string& out_to = "") {
  test::TempDir dir;
  const std::string out = out_to.empty() ? dir.path() + "/out" : out_to;
  const std::string cmd = "env -u TERM '" KOVALIN_BINARY_DIR "/kovalin' " + args +
                          " </dev/null 2>'" + dir.path() + "/err'" +
                          (pipe.empty() ? "" : " | " + pipe) + " >'" + out + "'";
  const int rc = std::system(cmd.c_str());
  Outcome o;
  o.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  if (out_to.empty()) o.out = dir.Read("out");
  o.err = dir.Read("err");
  return o;
}

int LineCount(const std::string& s) {
  int n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

TEST(ProgramArgs, HelpPrintsThePageAsPlainText) {
  for (const char* args : {"--help", "/w-72 --help inbox.txt"}) {
    SCOPED_TRACE(args);
    const Outcome o = RunProgram(args);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out.rfind("Usage: kovalin ", 0), 0u) << o.out;
    EXPECT_NE(o.out.find("\n /v-nn = set default 25-line screen rows to NN lines\n"),
              std::string::npos);
    EXPECT_NE(o.out.find("\n " + std::string(78, '-') + "\n"), std::string::npos);
    EXPECT_EQ(o.out.find_first_of("\x1b\xc4\r"), std::string::npos);  // no screen codes
    EXPECT_EQ(LineCount(o.out), 25);
  }
}

TEST(ProgramArgs, VersionPrintsTheVersion) {
  const Outcome o = RunProgram("--version");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "KOVALIN v4.94\n");
  EXPECT_EQ(o.err, "");
}

TEST(ProgramArgs, HelpIntoAPipeAndIntoAFullDisk) {
  const Outcome piped = RunProgram("--help", "head -3");
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(LineCount(piped.out), 3);
  const Outcome full = RunProgram("--help", "", "/dev/full");
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("kovalin: standard output"), std::string::npos) << full.err;
}

TEST(ProgramArgs, WithoutTheseTheProgramNeedsATerminal) {
  const Outcome o = RunProgram("/?");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "kovalin: KOVALIN needs a terminal: standard input and output must be one\n");
}

}  // namespace
}  // namespace kv
