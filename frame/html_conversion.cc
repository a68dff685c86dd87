// Before a text source is read: the HTML test with its question and the outside
// converter, and the ^Z purge that makes text behind a stray ^Z readable.
#include "frame/html_conversion.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/app.h"
#include "frame/main_loop.h"
#include "common/prompts.h"
#include "platform/command.h"
#include "platform/console.h"
#include "platform/dos_fs.h"

namespace kv {

namespace {

constexpr size_t kBlock = 1 << 18;
constexpr int kLinesLooked = 10;

const char* const kTempName = "KVL-TEMP.$$$";

// The first ten counted lines decide: one that starts with "<" (after its leading
// blanks) and holds "<HTML" or "<HEAD" in any case makes the file a page. A line ends
// with the CR or LF that closes it; lines of only CR or LF are not counted, and an
// unterminated last line is not looked at. Lines are followed byte by byte but never
// stored, so a page of one huge line costs no memory.
class HtmlLineTest {
 public:
  // Returns true once the answer is known (found_ or ten lines seen).
  bool Feed(char c) {
    if (c == '\r' || c == '\n') {
      bool only_end = !any_byte_;
      if (!only_end) {
        if (first_ == '<' && tag_) found_ = true;
        ++counted_;
      }
      Reset();
      return found_ || counted_ >= kLinesLooked;
    }
    any_byte_ = true;
    if (first_ == 0 && c != ' ') first_ = c;
    if (first_ != 0) {
      char u = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
      std::memmove(window_, window_ + 1, 4);
      window_[4] = u;
      if (std::memcmp(window_, "<HTML", 5) == 0 || std::memcmp(window_, "<HEAD", 5) == 0)
        tag_ = true;
    }
    return false;
  }
  bool Found() const { return found_; }
  // Nothing more on this line can change its answer: it did not start with "<", or the
  // tag is already seen. The rest of the line can then be skipped to its end.
  bool LineDecided() const { return first_ != 0 && (first_ != '<' || tag_); }

 private:
  void Reset() {
    any_byte_ = false;
    first_ = 0;
    tag_ = false;
    std::memset(window_, 0, sizeof window_);
  }

  bool any_byte_ = false;
  char first_ = 0;        // first byte after the leading blanks
  bool tag_ = false;      // "<HTML" or "<HEAD" seen on this line
  char window_[5] = {};   // the last five bytes, upper-cased
  int counted_ = 0;
  bool found_ = false;
};

bool LooksLikeHtml(App& app, const std::string& name) {
  DosFile f;
  if (QuietHandler(app, app.fs.Open(name, OpenMode::Read, f))) return false;
  HtmlLineTest test;
  std::vector<char> buf(kBlock);
  // The test is mostly decided in the first lines, and the reading reads the file
  // again: small reads first, so the test adds little to what an open reads.
  size_t want = 16384;
  for (int64_t pos = 1;; want = std::min(want * 2, buf.size())) {
    size_t got = 0;
    if (QuietHandler(app, f.ReadAt(pos, buf.data(), want, got)) || got == 0) break;
    const char* end = buf.data() + got;
    for (const char* p = buf.data(); p < end; ++p) {
      if (test.LineDecided()) {
        // Jump to the line's end; a line that ends beyond this block goes on there.
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* cr = static_cast<const char*>(std::memchr(p, '\r', size_t((lf ? lf : end) - p)));
        p = cr ? cr : lf ? lf : end;
        if (p == end) break;
      }
      if (test.Feed(*p)) return test.Found();
    }
    pos += int64_t(got);
  }
  return false;
}

bool IsKey(const std::string& k, char lower) {
  return k.size() == 1 && (k[0] == lower || k[0] == lower - 32);
}

// The question after the test found a page; the key pressed.
std::string AskConvert(App& app) {
  Console& c = app.con;
  TextColors(app);
  c.Clear();
  c.WriteLine();
  c.WriteLine();
  c.WriteLine(" File " + app.s.SourceFile + " apparently HTML formattet -");
  c.WriteLine(" press  -- [any key] to invoke");
  c.WriteLine("           (external!) HTML-interpreter,");
  c.WriteLine("        -- [a] to load as is (ASCCI),");
  c.Write("        -- or [ESC] to exit          ==>");
  std::string k = c.WaitKey();
  c.WriteLine();
  return k;
}

// The page is read as it is after a failed conversion: ESC leaves instead.
HtmlOutcome AsText(App& app, const std::string& key_pressed) {
  app.s.HtmlPending = false;
  TextColors(app);
  return key_pressed == key::kEsc ? HtmlOutcome::Restart : HtmlOutcome::Read;
}

// The name the purge question shows: the last 12 characters, from after a "\".
std::string PurgeName(const std::string& source) {
  std::string name = source.size() > 12 ? source.substr(source.size() - 12) : source;
  size_t cut = name.find_last_of("\\/");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

}  // namespace

// The converted text goes beside the page. A folder the user may not write to
// (the HTML manuals under /usr/share/doc) would make every conversion fail, so the
// text then goes to the temporary folder instead, where the rename puts it too.
static std::string TempFileFor(App& app) {
  std::string temp = app.s.CurrentPath + kTempName;
  if (app.fs.FileExists(temp)) app.fs.Delete(temp);  // a failed delete is ignored
  if (CanCreate(app, temp)) return temp;
  std::string dir = TempFolder(app);
  if (dir.empty()) return temp;
  std::string fallback = dir + kTempName;
  if (app.fs.FileExists(fallback)) app.fs.Delete(fallback);
  return fallback;
}

HtmlOutcome HtmlTestAndConvert(App& app) {
  Shared& s = app.s;
  s.HtmlPending = false;
  if (!LooksLikeHtml(app, s.SourceFile)) {
    s.ErrorFlag = 0;
    return HtmlOutcome::Read;
  }
  s.HtmlPending = true;
  std::string k = AskConvert(app);
  if (k == key::kEsc) {
    s.HtmlPending = false;
    return HtmlOutcome::Restart;
  }
  if (IsKey(k, 'a')) {
    app.con.WriteLine(" (No HTML interpretation)");
    s.HtmlPending = false;
    return HtmlOutcome::Read;
  }

  const std::string source = s.SourceFile;
  const std::string temp = TempFileFor(app);
  s.ErrorFlag = 0;
  int status = app.cmd.Run({{CommandArg::Program, "HTMSTRIP"},
                            {CommandArg::DosPath, source},
                            {CommandArg::DosPath, temp}});
  if (status < 0) {
    ErrorBeep(app);
    TextColors(app);
    app.con.WriteLine(std::string(" No HTML interpreter ") + '"' + "HTMSTRIP.exe" + '"' +
                      " available ! ");
    app.con.Write(" [any key] to continue - [ESC]:exit ");
    return AsText(app, app.con.WaitKey());
  }
  // The converter's exit status is not looked at: its output file tells.
  if (!app.fs.FileExists(temp)) {
    ErrorBeep(app);
    StatusPrompt(app);
    app.con.Write("File not HTML or other file error - show as ASCII [any key] - [ESC]: exit ");
    return AsText(app, app.con.WaitKey());
  }
  s.BrowseSpec = source;
  s.SourceFile = temp;
  SplitPath(app);
  s.ErrorFlag = 0;
  return HtmlOutcome::Read;
}

void DropTemporaryConversion(App& app, const std::string& read) {
  const std::string dir = TempFolder(app);
  if (dir.empty() || read.empty() || !app.fs.SameFile(read, dir + kTempName)) return;
  app.fs.Delete(read);
}

void PurgeCtrlZ(App& app) {
  Shared& s = app.s;
  ErrorBeep(app);
  StatusPrompt(app);
  app.con.Write("Switch for ^Z set: sure " + PurgeName(s.SourceFile) +
                " is the right file ? [y] to continue");
  std::string k = app.con.WaitKey();
  TextColors(app);
  if (!IsKey(k, 'y')) s.PurgeCtrlZ = 0;
  ReadingMessage(app);
  if (!s.PurgeCtrlZ) return;
  s.PurgeCtrlZ = 0;

  DosFile f;
  if (QuietHandler(app, app.fs.Open(s.SourceFile, OpenMode::ReadWrite, f))) return;
  // Only bytes before the last three are looked at; the rest of a block is written
  // back only when a ^Z was found in it.
  const int64_t limit = f.Length() - 3;
  std::vector<char> buf(kBlock);
  for (int64_t pos = 1; pos <= limit;) {
    size_t want = size_t(std::min<int64_t>(int64_t(buf.size()), limit - pos + 1));
    size_t got = 0;
    if (QuietHandler(app, f.ReadAt(pos, buf.data(), want, got)) || got == 0) break;
    bool changed = false;
    for (char* p = buf.data(); (p = static_cast<char*>(std::memchr(p, 26, size_t(buf.data() + got - p))));) {
      *p++ = ' ';
      changed = true;
    }
    if (changed && QuietHandler(app, f.WriteAt(pos, std::string_view(buf.data(), got)))) break;
    pos += int64_t(got);
  }
  f.Close();
}

}  // namespace kv
