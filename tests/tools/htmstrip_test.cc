// The shipped HTML converter, run as the reader runs it: htmstrip INPUT OUTPUT.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_app.h"

namespace {

namespace fs = std::filesystem;

const std::string kProgram = std::string(KOVALIN_BINARY_DIR) + "/htmstrip";

struct Result {
  // Stays -1 when a signal ended the program; 127 means that execv failed.
  int status = -1;
  std::string err;  // standard error
};

// Runs htmstrip with the given arguments; `path` replaces PATH when not null.
Result RunTool(const std::vector<std::string>& args, const char* path = nullptr,
           bool builtin_env = false) {
  Result r;
  // Standard error goes to a file, not a pipe, so the parent can wait first and read later without
  // the child blocking on a full pipe.
  char tmpl[] = "/tmp/htmstrip-err-XXXXXX";
  int errfd = mkstemp(tmpl);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(errfd, 2);
    // Set after the fork, so the test process keeps its own PATH. The program is started by its
    // full path, so this affects what it looks up itself, not how it is found.
    if (path) setenv("PATH", path, 1);
    // The variable is either set or cleared, so a value inherited from the shell that started the
    // tests cannot choose the converter.
    if (builtin_env) setenv("HTMSTRIP_BUILTIN", "1", 1);
    else unsetenv("HTMSTRIP_BUILTIN");
    std::vector<char*> argv{const_cast<char*>(kProgram.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(kProgram.c_str(), argv.data());
    // Reached when execv fails. _exit skips the exit handlers and the stdio buffers copied from
    // the test process, which exit would run and flush a second time.
    _exit(127);
  }
  int ws = 0;
  waitpid(pid, &ws, 0);
  r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
  // Opened anew by name, so reading starts at byte 0; the offset of errfd is shared with the child
  // and has moved on with what it wrote.
  std::ifstream in(tmpl);
  std::stringstream ss;
  ss << in.rdbuf();
  r.err = ss.str();
  close(errfd);
  unlink(tmpl);
  return r;
}

// Makes bytes outside printable ASCII visible in failure messages: byte 0x82 becomes the four
// characters \x82. The loop variable is unsigned, as a signed char would be negative there and
// print as a longer number.
std::string Quote(const std::string& s) {
  std::string r;
  for (unsigned char c : s) {
    if (c < 32 || c > 126) {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02X", c);
      r += b;
    } else {
      r += char(c);
    }
  }
  return r;
}

// GoogleTest builds a new fixture for each test, so every test starts with an empty folder, which
// goes away with the fixture. Several conversions inside one test share in.html and out.txt.
class Htmstrip : public ::testing::Test {
 protected:
  // Converts a page with the built-in converter; the output file's bytes.
  std::string Convert(const std::string& page, const char* path = nullptr, bool builtin = true) {
    dir.Write("in.html", page);
    // Without this, a run that wrote nothing would leave the text of the previous conversion to be
    // read as its own. A file that is not there yet is no error for fs::remove.
    fs::remove(Out());
    std::vector<std::string> args;
    // Without the option the program picks the converter itself, since RunTool clears the
    // environment variable by default.
    if (builtin) args.push_back("--builtin");
    args.push_back(dir.path() + "/in.html");
    args.push_back(Out());
    last = RunTool(args, path);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot stand in a
    // function that returns a string. After a failure the caller still gets whatever the file
    // holds, or an empty string if there is none.
    EXPECT_EQ(last.status, 0) << last.err;
    return dir.Read("out.txt");
  }
  std::string Out() const { return dir.path() + "/out.txt"; }

  kv::test::TempDir dir;
  Result last;
};

// Declares UTF-8, so the bytes of `inner` must be UTF-8 or plain ASCII. Pages that test other
// charsets are spelled out by their tests instead.
std::string Body(const std::string& inner) {
  return "<html><head><meta charset=\"utf-8\"></head><body>" + inner + "</body></html>\n";
}

// Every line ends with CR LF and is at most 80 characters; no other control byte.
void ExpectTextLayout(const std::string& out) {
  size_t start = 0;
  while (start < out.size()) {
    size_t e = out.find("\r\n", start);
    // ASSERT leaves this helper but not the test that called it. It also keeps e + 2 below from
    // being computed from npos.
    ASSERT_NE(e, std::string::npos) << "last line without CR LF";
    std::string line = out.substr(start, e - start);
    EXPECT_LE(line.size(), 80u) << Quote(line);
    // Catches tabs and a lone CR or LF inside the line; the unsigned type lets the code page 437
    // bytes from 0x80 up pass.
    for (unsigned char c : line) EXPECT_GE(c, 32) << Quote(line);
    start = e + 2;
  }
}

// No multi-byte UTF-8 sequence survives into the output.
void ExpectNoUtf8(const std::string& out) {
  // Written as i + 1 < size, since size() - 1 would wrap round to a huge number for an empty text.
  for (size_t i = 0; i + 1 < out.size(); ++i) {
    unsigned char a = (unsigned char)out[i], b = (unsigned char)out[i + 1];
    // Looks at byte pairs only. The box lines C4 CD pass, because CD is no continuation byte, but
    // sharp s before e-acute in code page 437, E1 82, would be reported too, so test pages must
    // not put such letters side by side.
    bool lead = (a >= 0xC2 && a <= 0xF4);
    bool cont = (b & 0xC0) == 0x80;
    EXPECT_FALSE(lead && cont) << "UTF-8 at " << i << ": " << Quote(out.substr(i, 8));
  }
}

// The brackets around each entity mark where its text begins and ends, so a lost or added space
// shows up in the comparison.
TEST_F(Htmstrip, DecodesEntities) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Besides plain names the table holds the edge cases: an unknown name stays as written, a
  // missing semicolon is tolerated after &amp and &#65, and code 0 or one above 0x10FFFF gives
  // "?". &#150; is read as windows-1252, where 150 is the en dash. &#233; and &#xE9; are the same
  // letter, e-acute, which is byte 0x82 in code page 437.
  const Case cases[] = {
      {"&amp;", "&"},           {"&lt;b&gt;", "<b>"},     {"&quot;", "\""},
      {"&apos;", "'"},          {"a&nbsp;b", "a b"},      {"&copy;", "(C)"},
      {"&reg;", "(R)"},         {"&eacute;", "\x82"},     {"&auml;", "\x84"},
      {"&Uuml;", "\x9A"},       {"&szlig;", "\xE1"},      {"&Ccedil;", "\x80"},
      {"&ntilde;", "\xA4"},     {"&iquest;", "\xA8"},     {"&frac12;", "\xAB"},
      {"&deg;", "\xF8"},        {"&plusmn;", "\xF1"},     {"&micro;", "\xE6"},
      {"&pound;", "\x9C"},      {"&yen;", "\x9D"},        {"&laquo;x&raquo;", "\xAEx\xAF"},
      {"&alpha;", "\xE0"},      {"&pi;", "\xE3"},         {"&Omega;", "\xEA"},
      {"&infin;", "\xEC"},      {"&le;&ge;", "\xF3\xF2"}, {"&#233;", "\x82"},
      {"&#xE9;", "\x82"},       {"&#XE9;", "\x82"},       {"&#150;", "-"},
      {"&#8364;", "EUR"},       {"&euro;", "EUR"},        {"&hellip;", "..."},
      {"&mdash;", "-"},         {"&ndash;", "-"},         {"&ldquo;q&rdquo;", "\"q\""},
      {"&lsquo;&rsquo;", "''"}, {"&trade;", "(TM)"},      {"&Scaron;", "S"},
      {"&OElig;", "OE"},        {"&Atilde;", "A"},        {"&oslash;", "o"},
      {"&bogus;", "&bogus;"},   {"AT&T", "AT&T"},         {"&amp x", "& x"},
      {"&#0;", "?"},            {"&#x110000;", "?"},      {"&#65", "A"},
  };
  for (const auto& c : cases) {
    std::string out = Convert(Body(std::string("<p>[") + c.in + "]</p>"));
    EXPECT_EQ(Quote(out), Quote(std::string("[") + c.out + "]\r\n")) << c.in;
  }
}

TEST_F(Htmstrip, ReadsThePagesCharset) {
  // e-acute, u-umlaut, sharp s in code page 437.
  const std::string want = "[\x82\x81\xE1]\r\n";
  struct Case {
    const char* name;
    std::string page;
  };
  // The same three letters arrive as C3 A9 C3 BC C3 9F or as E9 FC DF and must give the same
  // output. Undeclared pages count as UTF-8 if their bytes are valid UTF-8, otherwise as 8-bit
  // text. In the last case the lone FC inside a UTF-8 page is still read as u-umlaut.
  const Case cases[] = {
      {"meta charset utf-8", "<html><head><meta charset=\"utf-8\"></head><p>[\xC3\xA9\xC3\xBC\xC3\x9F]</p>"},
      {"meta charset latin-1", "<html><head><meta charset=iso-8859-1></head><p>[\xE9\xFC\xDF]</p>"},
      {"http-equiv windows-1252",
       "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">"
       "</head><p>[\xE9\xFC\xDF]</p>"},
      {"xml declaration", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<html><p>[\xE9\xFC\xDF]</p>"},
      {"undeclared valid utf-8", "<html><p>[\xC3\xA9\xC3\xBC\xC3\x9F]</p>"},
      {"undeclared 8-bit", "<html><p>[\xE9\xFC\xDF]</p>"},
      {"byte-order mark", "\xEF\xBB\xBF<html><p>[\xC3\xA9\xC3\xBC\xC3\x9F]</p>"},
      {"utf-8 page with a stray latin-1 byte", "<html><meta charset=utf-8><p>[\xC3\xA9\xFC\xC3\x9F]</p>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Quote(Convert(c.page)), Quote(want)) << c.name;

  // Bytes 0x80 to 0x9F tell windows-1252 from Latin-1: here they are curly quotes, the euro sign
  // and the ellipsis, where Latin-1 has control codes.
  EXPECT_EQ(Quote(Convert("<html><meta charset=windows-1252><p>\x93q\x94 \x80 \x85</p>")),
            Quote("\"q\" EUR ...\r\n"));
  // Latin-1 has the currency sign at A4 and one half at BD; Latin-9 has the euro sign and the oe
  // ligature there.
  EXPECT_EQ(Quote(Convert("<html><meta charset=iso-8859-15><p>\xA4 \xBD</p>")), Quote("EUR oe\r\n"));
}

// Pages in charsets we have no table for are decoded by iconv: the same text comes
// out as from the page in UTF-8, letters code page 437 lacks as the same stand-ins.
TEST_F(Htmstrip, ReadsCharsetsThroughIconv) {
  struct Case {
    const char* charset;
    const char* text;  // UTF-8
  };
  const Case cases[] = {
      {"KOI8-R", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80! 42"},
      {"ISO-8859-2", "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85 \xC3\xA9\xC3\xBC"},
      {"SHIFT_JIS", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E ABC \xE3\x82\xAB\xE3\x82\xBF"},
  };
  // The label and the text are set separately, so the UTF-8 source can already carry the label of
  // the charset it is about to be converted to. The markup is ASCII and comes through iconv
  // unchanged.
  auto page = [](const std::string& charset, const std::string& text) {
    return "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + charset +
           "\"></head><body><p>" + text + "</p><p>tail</p></body></html>\n";
  };
  for (const auto& c : cases) {
    dir.Write("u8.html", page(c.charset, c.text));
    std::string cmd = "iconv -f UTF-8 -t " + std::string(c.charset) + " " + dir.path() +
                      "/u8.html > " + dir.path() + "/enc.html";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << c.charset;
    std::string encoded = dir.Read("enc.html");
    // If the bytes were still UTF-8, the comparisons below would not exercise the charset at all.
    ASSERT_NE(encoded, page(c.charset, c.text)) << c.charset << ": iconv changed nothing";
    std::string want = Convert(page("utf-8", c.text));
    // Shows that the reference reaches the end of the page; two outputs cut short in the same way
    // would otherwise compare equal.
    EXPECT_NE(want.find("tail"), std::string::npos);
    EXPECT_EQ(Quote(Convert(encoded)), Quote(want)) << c.charset << " built-in";
    // Both sides run without --builtin, so they go through the same converter, whichever one this
    // machine offers, and its layout cancels out.
    EXPECT_EQ(Quote(Convert(encoded, nullptr, false)), Quote(Convert(page("utf-8", c.text), nullptr, false)))
        << c.charset << " default engine";
  }
  // The Latin-2 letters that code page 437 has keep their own byte.
  EXPECT_NE(Convert(page("utf-8", cases[1].text)).find("\x82\x81"), std::string::npos);
  // A label iconv does not know keeps the windows-1252 reading.
  EXPECT_EQ(Quote(Convert("<html><meta charset=x-no-such-set><p>[\xE9]</p>")), Quote("[\x82]\r\n"));
}

TEST_F(Htmstrip, DropsScriptStyleCommentsAndHead) {
  // The scripts contain "<", "<p>" and "</p>" inside strings, so a converter that went on parsing
  // tags there would let part of the script out as text.
  std::string out = Convert(
      "<html><head><title>Page title</title><style>p { color: red }</style>\n"
      "<script type=\"text/javascript\">if (a < b) document.write('<p>secret</p>');</script>\n"
      "<meta name=description content=\"not text\"></head>\n"
      "<body><!-- hidden <p>comment</p> --><p>Visible</p><SCRIPT>var x = '</p>';</SCRIPT>"
      "<svg><text>drawing</text></svg><p>End</p></body></html>\n");
  EXPECT_EQ(out.find("secret"), std::string::npos) << out;
  EXPECT_EQ(out.find("color"), std::string::npos) << out;
  EXPECT_EQ(out.find("comment"), std::string::npos) << out;
  EXPECT_EQ(out.find("not text"), std::string::npos) << out;
  EXPECT_EQ(out.find("var x"), std::string::npos) << out;
  EXPECT_EQ(out.find("drawing"), std::string::npos) << out;
  // The separate searches above name what leaked; this one fixes the whole result. The title
  // becomes a heading, underlined to its own length: ten characters, ten "=".
  EXPECT_EQ(out, "Page title\r\n==========\r\n\r\nVisible\r\n\r\nEnd\r\n");
}

TEST_F(Htmstrip, LaysOutBlocksListsTablesAndLinks) {
  // The <li> items of the first list are left unclosed on purpose, and the line break after "bold"
  // must collapse to one space, while <pre> keeps its spaces and its line break.
  std::string out = Convert(Body(
      "<h1>Main</h1><p>One <b>bold</b>\n word.<br>Next line.</p>"
      "<h2>Sub</h2><ul><li>apple<li>pear<ul><li>inner</ul></ul>"
      "<ol><li>first</li><li>second</li></ol>"
      "<pre>  keep   this\n\tand this</pre>"
      "<table><tr><th>Name</th><th>Size</th></tr><tr><td>a</td><td>1</td></tr></table>"
      "<p>See <a href=\"http://example.com/x\">the site</a>, <a href=\"#top\">top</a> and "
      "<a href=\"http://example.com/x\">again</a> or <a href=\"mailto:me@example.com\">mail</a>.</p>"));
  // A nested list is indented four columns more and changes its marker from "*" to "-". The tab in
  // <pre> runs to column 8. Links are numbered by address: the repeated one is [1] again, the mail
  // link gets [2], and "#top", which points into the page itself, gets no number.
  const std::string want =
      "Main\r\n"
      "====\r\n"
      "\r\n"
      "One bold word.\r\n"
      "Next line.\r\n"
      "\r\n"
      "Sub\r\n"
      "---\r\n"
      "\r\n"
      "  * apple\r\n"
      "  * pear\r\n"
      "      - inner\r\n"
      "\r\n"
      "  1. first\r\n"
      "  2. second\r\n"
      "\r\n"
      "  keep   this\r\n"
      "        and this\r\n"
      "\r\n"
      "Name | Size\r\n"
      "a | 1\r\n"
      "\r\n"
      "See the site[1], top and again[1] or mail[2].\r\n"
      "\r\n"
      "References\r\n"
      "\r\n"
      "  1. http://example.com/x\r\n"
      "  2. mailto:me@example.com\r\n";
  EXPECT_EQ(out, want);
}

TEST_F(Htmstrip, KeepsLinesWithinEightyColumns) {
  std::string words;
  for (int i = 0; i < 400; ++i) words += "word" + std::to_string(i) + " ";
  // The runs of 200, 170 and 300 characters have no space to break at and are all longer than a
  // line, so they must be cut. The numbered words come twice, at the left margin and three lists
  // deep, where indentation leaves less room.
  std::string page = Body("<p>" + words + "</p><pre>" + std::string(200, 'p') + "</pre><p>" +
                          std::string(170, 'w') + "</p><ul><li><ul><li><ul><li>" + words +
                          "</ul></ul></ul><a href=\"http://example.com/" + std::string(300, 'u') +
                          "\">long</a>");
  std::string out = Convert(page);
  ExpectTextLayout(out);
  // Words wrap whole: each one is found intact.
  for (int i = 0; i < 400; i += 37)
    EXPECT_NE(out.find(" word" + std::to_string(i) + " "), std::string::npos) << i;
}

TEST_F(Htmstrip, StandsInForWhatCodePage437Lacks) {
  struct Case {
    const char* in;  // UTF-8
    const char* out;
  };
  const Case cases[] = {
      {"\xE2\x80\x9Cq\xE2\x80\x9D", "\"q\""},  // curly double quotes
      {"it\xE2\x80\x99s", "it's"},             // right single quote
      {"a\xE2\x80\x94" "b", "a-b"},            // em dash
      {"a\xE2\x80\x93" "b", "a-b"},            // en dash
      {"5\xE2\x82\xAC", "5EUR"},               // euro sign
      {"wait\xE2\x80\xA6", "wait..."},         // ellipsis
      {"X\xE2\x84\xA2", "X(TM)"},              // trade mark
      {"\xC2\xA9 \xC2\xAE", "(C) (R)"},
      {"\xC5\x81\xC3\xB3" "d\xC5\xBA", "L\xA2" "dz"},  // Polish: L-stroke, o-acute kept
      {"\xC3\x80\xC3\x81\xC3\x82", "AAA"},     // capitals with marks code page 437 lacks
      {"\xE4\xB8\xAD", "?"},                   // a CJK character
      {"\xF0\x9F\x98\x80", "?"},               // an emoji
      {"e\xCC\x81", "e"},                      // a combining mark is dropped
      {"a\xE2\x80\x8B" "b", "ab"},             // zero-width space
      // w3m draws rules and list bullets with characters code page 437 lacks
      {"\xE2\x94\x81\xE2\x94\x81\xE2\x94\x83", "\xC4\xC4\xB3"},  // heavy lines
      {"\xE2\x94\x8F\xE2\x95\xAD\xE2\x95\x8B\xE2\x94\xBB", "\xDA\xDA\xC5\xC1"},  // corners, crossings
      {"\xE2\x94\x84\xE2\x94\x86\xE2\x95\xB4", "\xC4\xB3\xC4"},  // dashed and half lines
      {"\xE2\x96\xA1 a \xE2\x96\xAA b \xE2\x97\xA6 c \xE2\x80\xA3 d", "\xFE a \xFE b o c > d"},  // bullets
  };
  for (const auto& c : cases) {
    std::string out = Convert(Body(std::string("<p>") + c.in + "</p>"));
    EXPECT_EQ(Quote(out), Quote(std::string(c.out) + "\r\n")) << Quote(c.in);
  }
}

TEST_F(Htmstrip, NeverWritesUtf8) {
  // Mixes letters code page 437 has with ones it lacks, as raw bytes and as numeric references,
  // since both ways in must end in the same character set.
  std::string page = Body(
      "<p>\xC3\xA9\xC3\xA8\xC3\xAA\xC3\xA0\xC3\xA7 \xE2\x80\x9C\xE2\x80\x9D \xE2\x82\xAC "
      "\xCE\xB1\xCE\xB2\xCE\xB3 \xD0\x96\xD0\xB8 \xE2\x94\x80\xE2\x95\x90 \xE4\xB8\xAD\xE6\x96\x87 "
      "\xF0\x9F\x98\x80 \xC2\xA0\xC2\xA7\xC2\xB6 \xE2\x80\xA2 &#x2603; &#128512;</p>");
  std::string out = Convert(page);
  ExpectNoUtf8(out);
  ExpectTextLayout(out);
  // The checks above would also pass if everything became "?", so this asks for the five accented
  // letters in their own code page 437 bytes.
  EXPECT_NE(out.find("\x82\x8A\x88\x85\x87"), std::string::npos) << Quote(out);
  EXPECT_NE(out.find("\xC4\xCD"), std::string::npos) << Quote(out);  // box lines of code page 437
}

TEST_F(Htmstrip, BuiltInConverterChosenByEnvironment) {
  dir.Write("in.html", Body("<p>x</p>"));
  // There is no --builtin here, so the choice can come from the variable alone; -v makes the
  // program name its converter on standard error.
  Result r = RunTool({"-v", dir.path() + "/in.html", Out()}, nullptr, /*builtin_env=*/true);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("htmstrip: built-in"), std::string::npos) << r.err;
}

TEST_F(Htmstrip, FailsWithoutOutputWhenTheInputCannotBeRead) {
  Result r = RunTool({dir.path() + "/missing.html", Out()});
  EXPECT_NE(r.status, 0);
  EXPECT_FALSE(fs::exists(Out()));
  // A directory exists and can even be opened for reading on Linux, so the failure has to be
  // noticed at the read.
  dir.MakeDir("adir");
  r = RunTool({dir.path() + "/adir", Out()});
  EXPECT_NE(r.status, 0);
  EXPECT_FALSE(fs::exists(Out()));
  dir.Write("in.html", Body("<p>x</p>"));
  // The input is fine this time; the output cannot be created because its folder does not exist.
  r = RunTool({dir.path() + "/in.html", dir.path() + "/no/such/dir/out.txt"});
  EXPECT_NE(r.status, 0);
  r = RunTool({});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("usage: htmstrip"), std::string::npos);
  EXPECT_FALSE(fs::exists(Out()));
}

// As a decoder of marked lines it may get no output name: the text goes beside the
// input, and a file already there is kept.
TEST_F(Htmstrip, WithoutOutputNameWritesBesideTheInput) {
  dir.Write("KVL-TEMP.ENC", Body("<p>marked</p>"));
  // With a single argument the output name comes from the input: KVL-TEMP.ENC gives KVL-TEMP.TXT
  // in the same folder.
  Result r = RunTool({dir.path() + "/KVL-TEMP.ENC"}, nullptr, /*builtin_env=*/true);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(dir.Read("KVL-TEMP.TXT").find("marked"), std::string::npos);
  dir.Write("KVL-TEMP.TXT", "kept");
  r = RunTool({dir.path() + "/KVL-TEMP.ENC"}, nullptr, /*builtin_env=*/true);
  // A kept file has its own status, distinct from the 1 of a usage error.
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("exists: kept"), std::string::npos) << r.err;
  EXPECT_EQ(dir.Read("KVL-TEMP.TXT"), "kept");
}

// Convert also expects status 0, so a page without text counts as success. The empty title must
// not leave a heading or an underline behind.
TEST_F(Htmstrip, AnEmptyPageGivesAnEmptyText) {
  EXPECT_EQ(Convert(""), "");
  EXPECT_EQ(Convert("<html><head><title></title></head><body></body></html>"), "");
}

// The same page through each converter that is installed: lynx, w3m, built-in.
class HtmstripEngines : public Htmstrip, public ::testing::WithParamInterface<const char*> {};

TEST_P(HtmstripEngines, WriteCodePage437Text) {
  std::string engine = GetParam();
  // PATH holds only the chosen program (none for the built-in one).
  dir.MakeDir("path");
  // For "built-in" the folder stays empty, so the program finds neither lynx nor w3m and has to
  // fall back by itself, without option or variable.
  if (engine != "built-in") {
    std::string found;
    for (const char* d : {"/usr/bin", "/usr/local/bin", "/bin"})
      if (access((std::string(d) + "/" + engine).c_str(), X_OK) == 0) found = std::string(d) + "/" + engine;
    // GTEST_SKIP returns from the test, so a machine without this converter reports a skip and not
    // a failure.
    if (found.empty()) GTEST_SKIP() << engine << " is not installed";
    fs::create_symlink(found, dir.path() + "/path/" + engine);
  }
  std::string path = dir.path() + "/path";
  // The page mixes raw Latin-1 bytes with entities, so the converter must both honour the declared
  // charset and have its characters brought to code page 437. The literals are split before "ber"
  // and "e" because those letters are hex digits.
  std::string page =
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">"
      "<title>Test</title><script>document.write('secret')</script><style>p{x:y}</style></head>\n"
      "<body><h1>Caf\xE9 \xFC" "ber Stra\xDF" "e</h1>\n<p>Price 5&nbsp;&euro; &ldquo;quoted&rdquo; "
      "&mdash; it&rsquo;s <a href=\"http://example.com/page\">a link</a>.</p>\n<p>";
  // Sixty words do not fit on one line, so the paragraph has to wrap; finding the last one,
  // filler59, shows that the end of the page was not lost.
  for (int i = 0; i < 60; ++i) page += "filler" + std::to_string(i) + " ";
  page += "</p></body></html>\n";
  dir.Write("in.html", page);
  Result r = RunTool({"-v", dir.path() + "/in.html", Out()}, path.c_str());
  ASSERT_EQ(r.status, 0) << r.err;
  // Proves that the chosen converter did the work; a silent fallback to another could pass the
  // checks on the text.
  EXPECT_NE(r.err.find("htmstrip: " + engine), std::string::npos) << r.err;
  std::string out = dir.Read("out.txt");
  ExpectTextLayout(out);
  ExpectNoUtf8(out);
  // E9, FC and DF of the page are 82, 81 and E1 in code page 437.
  EXPECT_NE(out.find("Caf\x82 \x81" "ber Stra\xE1" "e"), std::string::npos) << Quote(out);
  EXPECT_NE(out.find("EUR"), std::string::npos) << Quote(out);
  EXPECT_NE(out.find("\"quoted\""), std::string::npos) << Quote(out);
  EXPECT_NE(out.find("it's"), std::string::npos) << Quote(out);
  EXPECT_NE(out.find("http://example.com/page"), std::string::npos) << Quote(out);
  EXPECT_EQ(out.find("secret"), std::string::npos) << Quote(out);
  EXPECT_EQ(out.find("x:y"), std::string::npos) << Quote(out);
  EXPECT_NE(out.find("filler59"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Each, HtmstripEngines, ::testing::Values("lynx", "w3m", "built-in"),
                         [](const auto& info) {
                           // GoogleTest allows only letters, digits and underscores in a
                           // parameter's name, so the hyphen of "built-in" has to go.
                           std::string n = info.param;
                           return n == "built-in" ? std::string("builtin") : n;
                         });

}  // namespace
