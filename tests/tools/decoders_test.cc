// The shipped decoders run on their own, as the reader runs them: PROGRAM INPUT
// [OUTPUT], in a working folder of their own. Round trips through the viewer are in
// tests/viewer/decode_test.cc; here: what they do with bad data and with names.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_app.h"

namespace {

using kv::test::TempDir;

struct Result {
  int status = -1;
  std::string err;
};

// Runs a decoder of the build tree in `cwd` with the arguments.
Result RunDecoder(const std::string& program, const std::string& cwd,
                  const std::vector<std::string>& args) {
  const std::string path = std::string(KOVALIN_BINARY_DIR) + "/" + program;
  std::string err_file = cwd + "/.stderr";
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(126);
    if (!freopen(err_file.c_str(), "w", stderr)) _exit(126);
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  int ws = 0;
  waitpid(pid, &ws, 0);
  Result r;
  r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
  FILE* f = fopen(err_file.c_str(), "r");
  if (f) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) r.err.append(buf, n);
    fclose(f);
  }
  unlink(err_file.c_str());
  return r;
}

// "hello world\n" in each encoding, with a "begin" line naming `name`.
std::string Uu(const std::string& name) {
  return "begin 644 " + name + "\r\n,:&5L;&\\@=V]R;&0*\r\n`\r\nend\r\n";
}

TEST(Decoders, BadDataEndsWithAMessageAndNoFile) {
  struct Case {
    const char* program;
    std::string input;
    const char* says;
  };
  const Case cases[] = {
      {"uxdecode", "nothing encoded here\r\n", "no \"begin\" line found"},
      {"uxdecode",
       "begin 644 out.bin\r\nM86)C9&5F9VAI:FML;6YO<'%R<W1U=G=X>7I!0D-$149'2$E*2TQ-3D]0\r\n"
       "M86)C9&5F9VAI:FML;6YO<'%R<W1U=G=X>7I!0D-$149'2$E*2TQ-3D]0\r\n",
       "has no end"},
      {"uxdecode",
       "begin 644 out.bin\r\nM86)C9&5F9VAI:FML;6YO<'%R<W1U=G=X>7I!0D-$149'2$E*2TQ-3D]0\r\n"
       "Mxyz~~~~\r\nend\r\n",
       "line 3: bad uuencoded data"},
      {"b64dcode", "Hello,\r\nno attachment today.\r\n", "no Base64 data found"},
      {"b64dcode", "QUJD=UVGR0hJSktMTU5PUFFSU1RVVldYWVph\r\n", "data after the \"=\""},
      {"b64dcode", "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVph\r\nQUJDREVGR0hJSktMTU5PU\r\n", "cut off"},
      {"b64dcode",
       "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVph\r\nQUJDREVGR0hJSk*MTU5PUFFSU1RVVldYWVph\r\n",
       "line 2: bad Base64 data"},
  };
  for (const Case& c : cases) {
    TempDir d;
    d.Write("in.enc", c.input);
    Result r = RunDecoder(c.program, d.path(), {d.path() + "/in.enc", "out.bin"});
    EXPECT_EQ(r.status, 1) << c.program << ": " << c.input;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_FALSE(d.Exists("out.bin")) << c.input;
  }
}

TEST(Decoders, QuotedPrintableKeepsMalformedSequencesAndSaysSo) {
  TempDir d;
  d.Write("in.enc", "caf=E9 au lait=\r\n et =ZZ th=E9\r\n");
  Result r = RunDecoder("quotprnt", d.path(), {d.path() + "/in.enc", "out.txt"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("1 malformed"), std::string::npos) << r.err;
  EXPECT_EQ(d.Read("out.txt"), "caf\xE9 au lait et =ZZ th\xE9\n");
}

TEST(Decoders, NamesFromTheDataStayInTheWorkingFolder) {
  TempDir outside;  // stands for any folder above the output folder
  TempDir d;
  d.MakeDir("out/sub");
  const std::string work = d.path() + "/out/sub";
  const std::string abs = outside.path() + "/abs.txt";
  struct Case {
    std::string name;
    std::string written;  // in the working folder
  };
  const Case cases[] = {{"../../x", "x"},
                        {abs, "abs.txt"},
                        {"C:\\TEMP\\DOS.TXT", "DOS.TXT"},
                        {"..\\..\\y.txt", "y.txt"},
                        {".profile", "profile"}};
  for (const Case& c : cases) {
    d.Write("in.enc", Uu(c.name));
    Result r = RunDecoder("uxdecode", work, {d.path() + "/in.enc"});
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
    EXPECT_EQ(d.Read("out/sub/" + c.written), "hello world\n") << c.name;
  }
  EXPECT_FALSE(d.Exists("x"));
  EXPECT_FALSE(d.Exists("out/x"));
  EXPECT_FALSE(outside.Exists("abs.txt"));
  // The mode of the "begin" line counts, its execute bits do not.
  d.Write("in.enc", "begin 755 run.sh\r\n,:&5L;&\\@=V]R;&0*\r\n`\r\nend\r\n");
  EXPECT_EQ(RunDecoder("uxdecode", work, {d.path() + "/in.enc"}).status, 0);
  struct stat st;
  ASSERT_EQ(stat((work + "/run.sh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0111, 0u);
  d.Write("in.enc", "begin 600 private.txt\r\n,:&5L;&\\@=V]R;&0*\r\n`\r\nend\r\n");
  EXPECT_EQ(RunDecoder("uxdecode", work, {d.path() + "/in.enc"}).status, 0);
  ASSERT_EQ(stat((work + "/private.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A name that is nothing but a folder is refused.
  d.Write("in.enc", Uu("../"));
  EXPECT_EQ(RunDecoder("uxdecode", work, {d.path() + "/in.enc"}).status, 1);
}

TEST(Decoders, OnlyANamedOutputReplacesAFile) {
  TempDir d;
  d.Write("old.txt", "keep me");
  d.Write("in.enc", Uu("old.txt"));
  Result r = RunDecoder("uxdecode", d.path(), {d.path() + "/in.enc"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("exists: kept"), std::string::npos) << r.err;
  EXPECT_EQ(d.Read("old.txt"), "keep me");
  // A symbolic link is not followed either.
  ASSERT_EQ(symlink((d.path() + "/old.txt").c_str(), (d.path() + "/link.txt").c_str()), 0);
  d.Write("in.enc", Uu("link.txt"));
  EXPECT_EQ(RunDecoder("uxdecode", d.path(), {d.path() + "/in.enc"}).status, 1);
  EXPECT_EQ(d.Read("old.txt"), "keep me");
  // Named on the command line, it is replaced.
  d.Write("in.enc", Uu("other.txt"));
  EXPECT_EQ(RunDecoder("uxdecode", d.path(), {d.path() + "/in.enc", "old.txt"}).status, 0);
  EXPECT_EQ(d.Read("old.txt"), "hello world\n");
  EXPECT_FALSE(d.Exists("other.txt"));
  // Without a name in the data the file goes beside the input.
  d.MakeDir("in");
  d.Write("in/KVL-TEMP.ENC", "aGVsbG8gd29ybGQK\r\n");
  EXPECT_EQ(RunDecoder("b64dcode", d.path(), {d.path() + "/in/KVL-TEMP.ENC"}).status, 0);
  EXPECT_EQ(d.Read("in/KVL-TEMP.BIN"), "hello world\n");
  EXPECT_EQ(RunDecoder("b64dcode", d.path(), {d.path() + "/in/KVL-TEMP.ENC"}).status, 1);
}

TEST(Decoders, UsageAndUnreadableInput) {
  TempDir d;
  for (const char* p : {"uxdecode", "b64dcode", "quotprnt"}) {
    EXPECT_EQ(RunDecoder(p, d.path(), {}).status, 1) << p;
    Result r = RunDecoder(p, d.path(), {d.path() + "/missing.enc"});
    EXPECT_EQ(r.status, 1) << p;
    EXPECT_NE(r.err.find("missing.enc"), std::string::npos) << r.err;
  }
}

// What the data says, not a line that happens to look like part of the MIME frame,
// decides where the decoding ends and what it is.
TEST(Decoders, EndsAndStartsOfTheData) {
  const std::string qp_header = "Content-Type: text/plain\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n";
  struct Case {
    const char* program;
    std::string input;
    std::string output;  // "" when the decoder refuses
    const char* written;
  };
  const Case cases[] = {
      // No boundary declared: lines beginning with "--" are text.
      {"quotprnt", qp_header + "one\r\n--two\r\n-- Anna\r\nthr=E9e\r\n", "one\n--two\n-- Anna\nthr\xE9" "e\n", "out.bin"},
      // Declared by the multipart header: the part ends at its boundary, not at "-- Anna".
      {"quotprnt",
       "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\n" + qp_header +
           "Hi=\r\n there\r\n-- Anna\r\n--b1--\r\nafter\r\n",
       "Hi there\n-- Anna", "out.bin"},
      // Marked without the multipart header: the closing line shows the boundary.
      {"quotprnt", qp_header + "text\r\n--sig\r\n--frontier\r\nmore\r\n--frontier--\r\n", "text\n--sig", "out.bin"},
      // Eleven bytes after a header that announces Base64.
      {"b64dcode", "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\naGVsbG8gd29ybGQ=\r\n",
       "hello world", "out.bin"},
      {"b64dcode", "Content-Transfer-Encoding: base64\r\n\r\nYWJj\r\n", "abc", "out.bin"},
      // Words before the data are no data.
      {"b64dcode", "Thanks\r\nJoe\r\n\r\naGVsbG8gd29ybGQKaGVsbG8gd29ybGQKaGVsbG8g\r\nd29ybGQK\r\n",
       "hello world\nhello world\nhello world\n", "out.bin"},
      {"b64dcode", "Best\r\nJoe\r\n", "", "out.bin"},
      // uuencode -m names its file.
      {"b64dcode", "Here it is:\r\nbegin-base64 644 greeting.txt\r\naGVsbG8gd29ybGQK\r\n====\r\nBye\r\n",
       "hello world\n", "greeting.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    TempDir d;
    d.Write("in.enc", c.input);
    const bool named = std::string(c.written) == "out.bin";
    std::vector<std::string> args{d.path() + "/in.enc"};
    if (named) args.push_back("out.bin");
    Result r = RunDecoder(c.program, d.path(), args);
    if (c.output.empty()) {
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_FALSE(d.Exists(c.written));
      continue;
    }
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(d.Exists(c.written)) << r.err;
    EXPECT_EQ(d.Read(c.written), c.output);
  }
}

bool HaveTool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Round trips through the standard encoders, with lines that begin with "--" in the
// data and text around the encoded block.
TEST(Decoders, RoundTripsWithStandardEncoders) {
  std::string data;
  for (int i = 0; data.size() < 300000; ++i)
    data += (i % 7 == 0 ? "--line " : "Line ") + std::to_string(i) + " caf\xE9 = 100% \t\r\n";
  std::string binary;
  for (int i = 0; i < 70000; ++i) binary += char((i * 131 + i / 7) & 0xff);
  struct Case {
    const char* tool;
    const char* command;  // in a folder with data.bin, writes enc.txt
    const char* program;
    bool text;
    const char* written;
  };
  const Case cases[] = {
      {"qprint", "qprint -e data.bin enc.txt", "quotprnt", true, "out.bin"},
      {"qprint", "qprint -e -b data.bin enc.txt", "quotprnt", false, "out.bin"},
      {"base64", "base64 data.bin > enc.txt", "b64dcode", false, "out.bin"},
      {"uuencode", "uuencode -m data.bin back.bin > enc.txt", "b64dcode", false, "back.bin"},
      {"uuencode", "uuencode -m data.bin back.txt > enc.txt", "b64dcode", true, "back.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    if (!HaveTool(c.tool)) GTEST_SKIP() << c.tool << " is not installed";
    TempDir d;
    const std::string& in = c.text ? data : binary;
    d.Write("data.bin", in);
    ASSERT_EQ(std::system(("cd '" + d.path() + "' && " + c.command).c_str()), 0);
    // Quoted-printable text is a part of its own, up to its declared boundary.
    const bool qp = std::string(c.program) == "quotprnt";
    const std::string before = qp ? "Content-Type: multipart/mixed; boundary=\"zz\"\r\n\r\n--zz\r\n"
                                    "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                                  : "Hello,\r\nthe file:\r\n\r\n";
    const std::string after = qp ? "\r\n--zz--\r\n" : "";
    d.Write("in.enc", before + d.Read("enc.txt") + after + "-- \r\nAnna\r\n");
    const bool named = std::string(c.written) == "out.bin";
    std::vector<std::string> args{d.path() + "/in.enc"};
    if (named) args.push_back("out.bin");
    Result r = RunDecoder(c.program, d.path(), args);
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(d.Exists(c.written)) << r.err;
    // Quoted-printable text comes back with LF line ends.
    std::string expected = in;
    if (c.text && std::string(c.program) == "quotprnt") {
      std::string lf;
      for (size_t k = 0; k < expected.size(); ++k)
        if (!(expected[k] == '\r' && k + 1 < expected.size() && expected[k + 1] == '\n')) lf += expected[k];
      expected = lf;
    }
    EXPECT_TRUE(d.Read(c.written) == expected) << d.Read(c.written).size() << " bytes for " << expected.size();
  }
}

// A file that comes into being under the output name while the decoder writes is kept:
// the decoder's work file never replaces it. The test makes that file as soon as the
// decoder's work file appears (and tries again with more data when it was too late).
TEST(Decoders, AFileMadeMeanwhileIsNotReplaced) {
  bool raced = false;
  for (size_t mb = 4; mb <= 64 && !raced; mb *= 2) {
    TempDir d;
    std::string data;
    const std::string line = std::string(76, 'A') + "\n";  // zero bytes in Base64
    for (size_t k = 0; k < (mb << 20) / line.size(); ++k) data += line;
    d.Write("in.enc", "Content-Transfer-Encoding: base64\r\n\r\n" + data);
    // Without a name the output goes beside the input, its work file too.
    const std::string out = d.path();
    int in = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(in, 0);
    ASSERT_GE(inotify_add_watch(in, out.c_str(), IN_CREATE), 0);
    pid_t pid = fork();
    if (pid == 0) {
      const std::string program = std::string(KOVALIN_BINARY_DIR) + "/b64dcode";
      if (chdir(out.c_str()) != 0 || !freopen("/dev/null", "w", stderr)) _exit(126);
      execl(program.c_str(), program.c_str(), (d.path() + "/in.enc").c_str(), nullptr);
      _exit(127);
    }
    // The work file's creation, then the output name taken first; never longer than
    // the decoder runs.
    bool made = false, seen = false;
    int status = 0;
    bool ended = false;
    while (!seen && !ended) {
      pollfd p{in, POLLIN, 0};
      poll(&p, 1, 50);
      alignas(inotify_event) char buf[4096];
      for (ssize_t n; (n = read(in, buf, sizeof buf)) > 0 && !seen;) {
        for (char* at = buf; at < buf + n && !seen;) {
          const auto* e = reinterpret_cast<const inotify_event*>(at);
          at += sizeof(inotify_event) + e->len;
          if (!e->len || std::string(e->name).rfind(".kvl-decode-", 0) != 0) continue;
          seen = true;
          int fd = open((out + "/in.BIN").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
          if (fd >= 0) {
            made = write(fd, "mine", 4) == 4;
            close(fd);
          }
        }
      }
      ended = waitpid(pid, &status, WNOHANG) == pid;
    }
    close(in);
    if (!ended) waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (!made) continue;  // the decoder was done first: more data
    raced = true;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(d.Read("in.BIN"), "mine");
  }
  EXPECT_TRUE(raced);
}

}  // namespace
