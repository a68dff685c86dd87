// The MIME reader on its own: encoded words, charsets, transfer encodings against
// the standard tools, and bad input that must decode as far as it goes, never hang.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "mime/mime.h"
#include "platform/unicode.h"
#include "support/test_app.h"

namespace kv::mime {
namespace {

// Each row pairs a raw header field with the UTF-8 it must give. Bytes of neighbouring words in
// one charset have to be joined before conversion: E6 97 and A5 mean nothing apart but make one
// character together. In the cut base64 row, 15 characters hold three whole groups of four, so
// nine bytes come out and the last three characters are dropped. Literals such as "\x9F" "e" are
// split because a hex escape takes in every hex digit that follows it.
TEST(EncodedWords, DecodeAsMailReadersDo) {
  struct {
    std::string raw, decoded;
  } cases[] = {
      {"plain ASCII subject", "plain ASCII subject"},
      {"=?utf-8?q?J=C3=BCrgen_M=C3=BCller?= <j@x.de>", "J\xC3\xBCrgen M\xC3\xBCller <j@x.de>"},
      {"=?UTF-8?B?R3LDvMOfZSBhdXMgTcO8bmNoZW4=?=", "Gr\xC3\xBC\xC3\x9F" "e aus M\xC3\xBCnchen"},
      {"=?iso-8859-1?Q?Caf=E9?= =?iso-8859-1?Q?_cr=E8me?=", "Caf\xC3\xA9 cr\xC3\xA8me"},  // blanks between words go
      {"Re: =?koi8-r?b?8NLJ18XU?= again", "Re: \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 again"},
      {"=?iso-2022-jp?b?GyRCRnxLXDhsGyhC?=", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
      {"=?shift_jis?b?k/qWe4zq?=", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
      {"=?windows-1252?q?=93hi=94_=80?=", "\xE2\x80\x9Chi\xE2\x80\x9D \xE2\x82\xAC"},
      {"=?utf-8*de?q?Gr=C3=BC=C3=9Fe?=", "Gr\xC3\xBC\xC3\x9F" "e"},  // with a language
      // One character split over two words of one charset.
      {"=?utf-8?b?5pel?= =?utf-8?b?5pys?=", "\xE6\x97\xA5\xE6\x9C\xAC"},
      {"=?utf-8?q?=E6=97?= =?utf-8?q?=A5?=", "\xE6\x97\xA5"},
      // Not decodable: as it stands.
      {"=?x-no-such-set?q?abc?= tail", "=?x-no-such-set?q?abc?= tail"},
      {"=?utf-8?x?abc?=", "=?utf-8?x?abc?="},
      {"a=?b and c", "a=?b and c"},
      {"=?../../etc/x?q?abc?=", "=?../../etc/x?q?abc?="},
      // Cut short, as an index field may be: what decodes shows.
      {"Re: =?utf-8?b?R3LDvMOfZSBhdXM", "Re: Gr\xC3\xBC\xC3\x9F" "e a"},
      {"Re: =?utf-8?q?Gr=C3=BC=C3", "Re: Gr\xC3\xBC"},
      {"Re: =?utf-8?q?Gr=C3=BC=", "Re: Gr\xC3\xBC"},
      {"Re: =?utf-", "Re: "},
      {"Re: =?utf-8?b?", "Re: "},
      // Other 8-bit text: UTF-8 kept, else code page 437.
      {"Gr\xC3\xBC\xC3\x9F" "e", "Gr\xC3\xBC\xC3\x9F" "e"},
      {"Gr\x81\xE1" "e", "Gr\xC3\xBC\xC3\x9F" "e"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeHeaderText(c.raw), c.decoded) << c.raw;
}

// Checks both results of ToUtf8, the text and the flag. Bytes that do not convert become U+FFFD
// (EF BF BD) and clear the flag, while the good bytes around them stay. An unusable charset name
// clears the flag even when the bytes are plain ASCII, as in the "abc" row. Quotes around a name
// are accepted, and an empty name with valid UTF-8 counts as a success.
TEST(Charsets, ConvertThroughIconvAndSayWhatDidNot) {
  struct {
    std::string bytes, charset, utf8;
    bool ok;
  } cases[] = {
      {"caf\xE9", "ISO-8859-1", "caf\xC3\xA9", true},
      {"caf\xE9", "latin1", "caf\xC3\xA9", true},
      {"\x80", "windows-1252", "\xE2\x82\xAC", true},
      {"\xF0\xD2", "koi8-r", "\xD0\x9F\xD1\x80", true},
      {"\x93\xFA", "Shift_JIS", "\xE6\x97\xA5", true},
      {"\x93\xFA", "x-sjis", "\xE6\x97\xA5", true},
      {"ok \xC3\xBC", "\"utf-8\"", "ok \xC3\xBC", true},
      {"bad \xFF", "utf-8", "bad \xEF\xBF\xBD", false},
      {"\x93", "shift_jis", "\xEF\xBF\xBD", false},  // cut inside a character
      {"abc \xE9", "x-unknown", "abc \xEF\xBF\xBD", false},
      {"abc", "../../tmp/evil", "abc", false},
      {"\x81", "us-ascii", "\xC3\xBC", true},  // mislabelled DOS text reads as code page 437
      {"\xC3\xBC", "", "\xC3\xBC", true},
  };
  for (const auto& c : cases) {
    // Starts as the opposite of the expected value, so a call that never sets the flag fails the
    // row.
    bool ok = !c.ok;
    EXPECT_EQ(ToUtf8(c.bytes, c.charset, &ok), c.utf8) << c.charset;
    EXPECT_EQ(ok, c.ok) << c.charset;
  }
}

// Feeds `input` to a shell command through a file, so binary bytes need no quoting, and returns
// what the command wrote. `command` goes to the shell unquoted and may therefore carry options. A
// tool that is absent or fails gives a non-zero status, which fails the test; the function still
// goes on to return the output.
std::string RunTool(const std::string& command, const std::string& input) {
  test::TempDir dir;
  dir.Write("in", input);
  const std::string out = dir.path() + "/out";
  EXPECT_EQ(std::system((command + " <" + dir.path() + "/in >" + out).c_str()), 0) << command;
  return dir.Read("out");
}

// Round trip: the system's base64 and qprint encode, the decoders here must give back the same
// bytes. The generator has a fixed seed, so each run uses the same data and a failure can be
// repeated.
TEST(TransferEncodings, UndoWhatBase64AndQprintMake) {
  std::mt19937 rng(7);
  std::string binary(70000, '\0');
  for (char& c : binary) c = char(rng());
  std::string text;
  // The text is made awkward for quoted-printable: literal equals signs, 8-bit bytes, and runs of
  // up to 89 x that call for soft line breaks. Each newline comes right after a space or a tab,
  // and blanks at a line's end are what the encoding has to protect.
  for (int i = 0; i < 3000; ++i) {
    text += "Gr\xC3\xBC\xC3\x9F" "e = 100% ";
    if (rng() % 7 == 0) text += std::string(rng() % 90, 'x') + " \t";
    if (rng() % 5 == 0) text += "\n";
  }
  // Compared whole, not printed: a difference of 70 KB says nothing more.
  for (const std::string& data : {binary, text}) {
    // By default the tool wraps its output, so the decoder must skip line ends; with -w 0 the same
    // data comes as one long line.
    EXPECT_TRUE(DecodeBase64(RunTool("base64", data)) == data);
    bool clean = false;
    EXPECT_TRUE(DecodeBase64(RunTool("base64 -w 0", data), &clean) == data);
    EXPECT_TRUE(clean);
  }
  // qprint writes its lines with CR LF ends.
  std::string lf = DecodeQuotedPrintable(RunTool("qprint -e", text));
  // Removes only the CR of each pair and keeps the LF. The source text has no CR of its own, so
  // nothing that belongs to it is lost. The -b run below encodes line ends as data and is compared
  // without this step.
  for (size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
  EXPECT_TRUE(lf == text);
  EXPECT_TRUE(DecodeQuotedPrintable(RunTool("qprint -e -b", binary)) == binary);
}

// The flag tells harmless oddities from real damage. Lacking padding is clean, and so is text
// after the padding, which is ignored. A stray character is skipped but reported. "SGVsb" carries
// 30 bits: 24 make "Hel", and the 6 left cannot fill a byte, so it is not clean.
TEST(TransferEncodings, BrokenInputDecodesAsFarAsItGoes) {
  struct {
    std::string in, out;
    bool clean;
  } b64[] = {
      {"SGVsbG8=", "Hello", true},
      {"SGVs\nbG8=\n", "Hello", true},
      {"SGVsbG8", "Hello", true},       // padding missing
      {"SGVs*bG8=", "Hello", false},    // a stray character
      {"SGVsbG8=IGFmdGVy", "Hello", true},  // after the padding: the end
      {"SGVsb", "Hel", false},           // six bits left over
  };
  for (const auto& c : b64) {
    bool clean = !c.clean;
    EXPECT_EQ(DecodeBase64(c.in, &clean), c.out) << c.in;
    EXPECT_EQ(clean, c.clean) << c.in;
  }
  // Quoted-printable has no flag, so only the text is checked. Lower-case hex digits count, a soft
  // break goes with either line end, and blanks before a newline stay. An equals sign before ZZ is
  // kept as it stands, but one at the very end is dropped, and "a==b" comes out with a single one.
  struct {
    std::string in, out;
  } qp[] = {
      {"a=3Db", "a=b"},          {"soft=\nbreak", "softbreak"}, {"soft=\r\nbreak", "softbreak"},
      {"low=c3=bc", "low\xC3\xBC"}, {"bad=ZZ", "bad=ZZ"},      {"end=", "end"},
      {"a==b", "a=b"},           {"trail  \nx", "trail  \nx"},
  };
  for (const auto& c : qp) EXPECT_EQ(DecodeQuotedPrintable(c.in), c.out) << c.in;
}

// `header` must be empty or end with a newline: the "\n" added after it is the blank line that
// closes the header. Without that ending it would only finish the last field, and the body would
// be read as more header.
std::string Mail(const std::string& header, const std::string& body) {
  return "From: a@b.c\nSubject: test\n" + header + "\n" + body;
}

// Damage must not hide the content: each row names text that still has to show, and the one
// problem line expected. A message cut off in its last part is no problem at all: the 12 base64
// characters there give the nine bytes "Second pa". A message that ends within its header still
// shows its decoded subject.
TEST(DecodedView, BadPartsShowWhatDecodesAndOneLineOfWhatDidNot) {
  struct {
    const char* what;
    std::string message;
    std::string shows;    // in the text
    std::string problem;  // the one line saying what did not decode, "" for none
  } cases[] = {
      {"broken base64", Mail("Content-Type: text/plain\nContent-Transfer-Encoding: base64\n", "SGVs*bG8gd29ybGQ=\n"),
       "Hello world", "[Part 1: broken base64; shown as far as it decodes]"},
      {"unknown charset", Mail("Content-Type: text/plain; charset=x-klingon\n", "qapla' \xC3\xBC\n"), "qapla' \xC3\xBC",
       "[Part 1: unknown charset \"x-klingon\"; shown as it stands]"},
      {"bytes not of the charset", Mail("Content-Type: text/plain; charset=utf-8\n", "bad \xFF here\n"),
       "bad \xEF\xBF\xBD here", "[Part 1: some bytes are not utf-8]"},
      {"missing boundary", Mail("Content-Type: multipart/mixed\n", "--x\n\nbody\n--x--\n"), "body",
       "[A multipart without a boundary; shown as it stands]"},
      {"boundary not found", Mail("Content-Type: multipart/mixed; boundary=zz\n", "--x\n\nbody\n--x--\n"), "--x",
       "[The parts' boundary was not found; shown as it stands]"},
      {"unknown transfer encoding", Mail("Content-Transfer-Encoding: x-gzip64\n", "H4sIAAAA\n"), "H4sIAAAA",
       "[Part 1: unknown transfer encoding \"x-gzip64\"; shown as it stands]"},
      {"truncated message", Mail("Content-Type: multipart/mixed; boundary=b\n",
                                 "--b\nContent-Type: text/plain\n\nfirst\n--b\nContent-Transfer-Encoding: base64\n\nU2Vjb25kIHBh"),
       "first\n\nSecond pa", ""},
      {"header only", "Subject: =?utf-8?q?nur_Kopf?=\nMIME-Version: 1.0\n", "Subject: nur Kopf", ""},
  };
  for (const auto& c : cases) {
    DecodedView v = DecodeMessage(c.message);
    EXPECT_NE(v.text.find(c.shows), std::string::npos) << c.what << ":\n" << v.text;
    if (c.problem.empty()) {
      EXPECT_TRUE(v.problems.empty()) << c.what << ": " << (v.problems.empty() ? "" : v.problems[0]);
    } else {
      // Comparing the whole list also catches a second, unexpected report. The line must then
      // stand by itself in the text, where the reader of the message sees it.
      EXPECT_EQ(v.problems, std::vector<std::string>{c.problem}) << c.what;
      EXPECT_NE(v.text.find("\n" + c.problem + "\n"), std::string::npos) << c.what;
    }
  }
}

// Each input is large in a way that could make work grow out of proportion: 100000 encoded words
// that never close, a million parts, nesting without end, and 200000 lines that only begin like
// the delimiter. If "--bx" were taken for "--b", the last one would pass the part limit and report
// a problem, but none is expected.
TEST(DecodedView, HugeAndHostileInputEndsQuickly) {
  struct {
    const char* what;
    std::string message;
    std::string problem;
  } cases[] = {
      {"a header of 1 MB", "Subject: " + std::string(1 << 20, 'x') + "\nX: " + std::string(300000, '=') +
                               "\nY: " + [] { std::string s; for (int i = 0; i < 100000; ++i) s += "=?a?q?b "; return s; }() +
                               "\n\nbody\n", ""},
      {"a million parts", Mail("Content-Type: multipart/mixed; boundary=b\n",
                               [] { std::string s; for (int i = 0; i < 1000000; ++i) s += "--b\n\nx\n"; return s + "--b--\n"; }()),
       "[More than 10000 parts; the rest is shown as it stands]"},
      {"nested 100000 deep", Mail("Content-Type: multipart/mixed; boundary=b0\n", [] {
         std::string s;
         // Part i sits behind boundary b<i> and announces b<i+1>, so every step goes one level
         // deeper and no level is ever closed.
         for (int i = 0; i < 100000; ++i)
           s += "--b" + std::to_string(i) + "\nContent-Type: multipart/mixed; boundary=b" + std::to_string(i + 1) + "\n\n";
         return s;
       }()), "[Parts nested more than 50 deep; shown as they stand]"},
      {"delimiter look-alikes", Mail("Content-Type: multipart/mixed; boundary=b\n",
                                     [] { std::string s = "--b\n\n"; for (int i = 0; i < 200000; ++i) s += "--bx\n"; return s; }()),
       ""},
  };
  for (const auto& c : cases) {
    // The steady clock is not moved by changes to the system time, so the difference is true
    // elapsed time.
    auto start = std::chrono::steady_clock::now();
    DecodedView v = DecodeMessage(c.message);
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(secs, 10.0) << c.what;  // a guard against a hang, not a speed figure
    if (c.problem.empty()) {
      EXPECT_TRUE(v.problems.empty()) << c.what;
    } else {
      EXPECT_EQ(v.problems.size(), 1u) << c.what;
      // The size check above does not stop the test when it fails, so an empty list must be kept
      // away from the index.
      if (!v.problems.empty()) {
        EXPECT_EQ(v.problems[0], c.problem) << c.what;
      }
    }
    // The limit is 10000 parts, and one more is allowed for the rest that is shown as it stands.
    EXPECT_LE(v.parts.size(), 10001u) << c.what;
  }
}

// Whatever bytes a message holds, the view is UTF-8 the screen can take.
TEST(DecodedView, IsValidUtf8WhateverTheBytes) {
  // Bad bytes sit where they could slip into the view unconverted: in the content type, the
  // transfer encoding and the charset name, which problem lines may quote. The last HTML row is
  // valid, but its 100 characters of three bytes form one word of 300 bytes, so a cut at a byte
  // count not divisible by three would split a character.
  const std::string cases[] = {
      Mail("Content-Type: m\xFE\xD7part/mixed; boundary=b\nContent-Transfer-Encoding: x\xFF\n", "--b\n\ntext\n"),
      Mail("Content-Type: text/html\n", "<p>" + std::string(300, '\xC6') + "</p>\n"),  // a long word, cut by bytes
      Mail("Content-Type: text/html; charset=utf-8\n", "<p>" + [] { std::string s; for (int i = 0; i < 100; ++i) s += "\xE6\x97\xA5"; return s; }() + "</p>"),
      Mail("Content-Type: text/plain; charset=x\x81y\n", "\x81\n"),
  };
  for (const std::string& m : cases) {
    DecodedView v = DecodeMessage(m);
    EXPECT_TRUE(IsValidUtf8(v.text)) << v.text;
  }
}

TEST(DecodedView, PartLinesNameThePartAndComeBackToIt) {
  // The boundary holds a blank and so needs its quotes. The two attachments give their names in
  // different ways: `filename*` with a charset and percent escapes, and `name` with an encoded
  // word inside quotes.
  const std::string msg = Mail("MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b b\"\n",
                               "--b b\nContent-Type: text/plain\n\nsee attached\n"
                               "--b b\nContent-Type: application/pdf\nContent-Disposition: attachment;\n"
                               " filename*=UTF-8''Gr%C3%BC%C3%9Fe%20und%20mehr.pdf\nContent-Transfer-Encoding: base64\n\n"
                               "JVBERi0xLjQK\n"
                               "--b b\nContent-Type: image/png; name=\"=?utf-8?q?Bild_=C3=BC.png?=\"\n\nPNG\n--b b--\n");
  DecodedView v = DecodeMessage(msg);
  ASSERT_EQ(v.parts.size(), 3u);
  EXPECT_EQ(v.parts[1].filename, "Gr\xC3\xBC\xC3\x9F" "e und mehr.pdf");
  // The size counts decoded bytes: 12 base64 characters make 9. For the image it is 3, because the
  // newline before a delimiter belongs to the delimiter and not to the part.
  EXPECT_EQ(PartLine(v.parts[1]), "[Part 2: Gr\xC3\xBC\xC3\x9F" "e und mehr.pdf, application/pdf, 9 bytes]");
  EXPECT_EQ(PartLine(v.parts[2]), "[Part 3: Bild \xC3\xBC.png, image/png, 3 bytes]");
  EXPECT_EQ(PartBytes(msg, v.parts[1]), "%PDF-1.4\n");
  EXPECT_NE(v.text.find("see attached\n\n[Part 2: "), std::string::npos) << v.text;
  // Zero means the line names no part. The line must start with "[Part ", without indentation, and
  // go on with a number and a colon. The number is taken from the line alone, so 12 is returned
  // although this message has three parts.
  struct {
    std::string line;
    int number;
  } lines[] = {{PartLine(v.parts[1]), 2}, {"[Part 12: x, a/b, 1 byte]", 12}, {"[Part x: no]", 0},
               {" [Part 2: indented]", 0}, {"[Part 3", 0}, {"text", 0}, {"", 0}};
  for (const auto& l : lines) EXPECT_EQ(PartNumberOfLine(l.line), l.number) << l.line;
}

// A MIME-Version field is enough, even over plain text, and so is an encoded word in the header or
// an 8-bit byte in the body. A bare "=?" that starts no encoded word is not.
TEST(DecodedView, WhichItemsNeedIt) {
  struct {
    std::string message;
    bool needs;
  } cases[] = {
      {"From: a\nSubject: plain\n\nDOS text\r\n", false},
      {"From: a\nMIME-Version: 1.0\n\ntext\n", true},
      {"Subject: =?utf-8?q?x=C3=BC?=\n\ntext\n", true},
      {"Subject: a =? b\n\ntext\n", false},
      {"Subject: x\n\nGr\x81\xE1" "e\n", true},
  };
  for (const auto& c : cases) EXPECT_EQ(NeedsDecodedView(c.message), c.needs) << c.message;
}

// The needle is UTF-8, so the source must be decoded and converted before the search: the base64
// message holds ü as the single byte FC, not C3 BC. "lange Zeile" is found only once the soft line
// break inside it is gone. Header lines are searched as well, as the "Subject: test" row shows.
TEST(DecodedView, FindsWordsThatAreOnlyEncodedInTheSource) {
  const std::string qp = Mail("Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n",
                              "Gr=C3=BC=C3=9Fe aus M=C3=BCnchen, lang=\ne Zeile\n");
  const std::string b64 = Mail("Content-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: base64\n",
                               "R3L833NlIGF1cyBN/G5jaGVu\n");
  struct {
    const std::string* message;
    std::string needle;
    bool ignore_case, found;
  } cases[] = {
      {&qp, "M\xC3\xBCnchen", false, true}, {&qp, "m\xC3\xBCNCHEN", true, true}, {&qp, "m\xC3\xBCNCHEN", false, false},
      {&qp, "lange Zeile", false, true},    {&b64, "M\xC3\xBCnchen", true, true}, {&b64, "Berlin", true, false},
      {&qp, "Subject: test", false, true},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodedContains(*c.message, c.needle, c.ignore_case), c.found) << c.needle;
}

}  // namespace
}  // namespace kv::mime
