// Decode: the marked lines go to a hand-off file and an outside decoder is run on it.
// The program decodes nothing itself; the decoders we ship live beside it.
#include <algorithm>
#include <string>
#include <vector>

#include "common/app.h"
#include "output/output.h"
#include "common/keys.h"
#include "common/prompts.h"
#include "mime/mime.h"
#include "platform/cp437.h"
#include "platform/command.h"
#include "platform/console.h"
#include "platform/dos_fs.h"
#include "platform/unicode.h"
#include "reading/reading.h"
#include "viewer/viewer.h"

namespace kv {

namespace {

const char* const kHandOff = "KVL-TEMP.ENC";

// The decoder's root name for a key of the decode question; "" for any other key.
std::string DecoderFor(const std::string& k) {
  if (k == "u" || k == "x") return "uxdecode";
  if (k == "b") return "b64dcode";
  if (k == "q") return "quotprnt";
  if (k == "h") return "htmstrip";
  return {};
}

std::string LowerKey(std::string k) {
  if (k.size() == 1 && k[0] >= 'A' && k[0] <= 'Z') k[0] = char(k[0] - 'A' + 'a');
  return k;
}

// Writes display lines first..last to the hand-off file: line-table lines as their
// whole field, lines of the source as they stand there. A file that could not be
// written completely is deleted (the disk message has been shown): a decoder would
// otherwise turn half an attachment into a file that looks whole.
bool WriteHandOff(App& app, const std::string& name, int first, int last) {
  DosFile f;
  int e = app.fs.Open(name, OpenMode::Write, f);
  for (int n = first; e == 0 && n <= last; ++n) e = f.WriteLine(FetchWholeLine(app, n));
  int closed = f.Close();
  if (e == 0) e = closed;
  if (e == 0) return true;
  app.fs.Delete(name);
  DiskMessageHandler(app, e);
  return false;
}

// After a decoder that reported a failure: its last message, which the redraw would
// wipe out before anyone read it. True when a named output file is there all the
// same (a decoder may keep what it could decode), so the user may still look at it.
bool ShowFailure(App& app, const std::string& said, const std::string& output) {
  const std::string tail = " [Press a key]";
  std::string text = said.empty() ? std::string("Decoder reported an error !") : said;
  const size_t room = size_t(kScreenCols) - 2 - tail.size();
  // The reason comes last in a decoder's message: a long one loses its start.
  if (text.size() > room) text = "..." + text.substr(text.size() - (room - 3));
  ErrorBeep(app);
  StatusPrompt(app);
  app.con.Write(text + tail);
  app.con.WaitKey();
  return !output.empty() && app.fs.FileExists(output);
}

constexpr char kNamePrompt[] = "(Exit:[*]+ENTER) If decoder allows name out-file (NO path!) to: ";

// After a file was decoded: it becomes the current output file; the key pressed
// comes back (F5, Edit, opens it).
std::string OfferDecodedFile(App& app, const std::string& output) {
  ViewerState& v = app.view;
  Console& c = app.con;
  v.output_file = output;
  StatusPrompt(app);
  c.Write("Look at decoded file ..." + LastChars(v.output_file, 20) + " use Edit/[" + Label(app, 55) +
          "] ! [Press a key]");
  c.Locate(app.s.ScreenRows, 79);
  return TranslateKey(app.keys, kViewerBlock, c.WaitKey());
}

// The bytes of the loaded item in its source.
bool ReadLoadedItem(App& app, std::string& out) {
  const Shared& s = app.s;
  DosFile f;
  if (app.loaded.src_name.empty() || app.fs.Open(app.loaded.src_name, OpenMode::Read, f) != 0) return false;
  int64_t from = 1, until = 1 + f.Length();
  const int k = s.CurrentItem;
  if (s.ReadingMode != Mode::FileSeries && k >= 1 && k <= app.items.Capacity()) {
    from = std::max<int64_t>(1, app.items.start[size_t(k)]);
    int64_t next = k < s.ItemCount && k + 1 <= app.items.Capacity() ? app.items.start[size_t(k) + 1]
                                                                      : app.items.read_limit;
    if (next > from) until = std::min(until, next);
  }
  if (until <= from) return false;
  out.resize(size_t(until - from));
  size_t got = 0;
  if (f.ReadAt(from, out.data(), out.size(), got) != 0) return false;
  out.resize(got);
  return true;
}

}  // namespace

// A part's own file name as a name in the current folder: outside input, so no
// folder of it is taken (only what follows the last slash), no control character,
// and characters without a code page 437 form become '_'.
std::string PartFileName(const mime::Part& p) {
  std::string_view name = p.filename;
  if (size_t slash = name.find_last_of("/\\:"); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  std::string out;
  for (size_t i = 0; i < name.size();) {
    const char32_t c = NextCodePoint(name, i);
    const int b = c < 128 ? int(c) : UnicodeToCp437(c);
    out += b < 32 || b == 127 || b == '"' || b == '*' || b == '?' || b == '<' || b == '>' || b == '|' ? '_' : char(b);
  }
  out = Trim(out);
  while (!out.empty() && out.front() == '.') out.erase(0, 1);
  if (out.empty()) out = "PART" + std::to_string(p.number) + ".BIN";
  return out;
}

bool SavePartOfLine(App& app) {
  if (!ShowsDecodedView(app)) return false;
  ViewerState& v = app.view;
  Console& c = app.con;
  const std::string line = TrimRight(FetchWholeLine(app, v.top + v.cursor_row));
  const int number = mime::PartNumberOfLine(line);
  if (number <= 0) return false;
  std::string item;
  if (!ReadLoadedItem(app, item)) return false;
  const mime::DecodedView view = mime::DecodeMessage(item);
  if (number > int(view.parts.size())) return false;
  const mime::Part& part = view.parts[size_t(number - 1)];
  // Only the line the decoded view made for the part names it (its start, when the
  // line was wrapped).
  if (!mime::PartLine(part).starts_with(line)) return false;

  StatusPrompt(app);
  const std::string answer = Trim(c.LineInput(kNamePrompt, PartFileName(part)));
  ClearStatusRow(app);
  if (answer == "*") {
    DrawViewerStatus(app);
    return true;
  }
  const std::string name = SlashesToBackslashes(answer.empty() ? PartFileName(part) : answer);
  const std::string output = app.s.LocalDecodeOutput == 1 ? app.s.CurrentPath + name : name;
  DosFile f;
  int e = app.fs.Open(output, OpenMode::Write, f);
  if (e == 0) e = f.Append(mime::PartBytes(item, part));
  const int closed = f.Close();
  if (e == 0) e = closed;
  if (e != 0) {
    app.fs.Delete(output);  // half an attachment would look whole
    DiskMessageHandler(app, e);
    DrawViewerStatus(app);
    return true;
  }
  if (OfferDecodedFile(app, output) == key::F(5)) EditFile(app, output);
  DrawViewerStatus(app);
  return true;
}

bool Decode(App& app) {
  Shared& s = app.s;
  ViewerState& v = app.view;
  Console& c = app.con;
  const std::string hand_off = s.CurrentPath + kHandOff;
  for (;;) {
    StatusPrompt(app);
    c.Write("DECODE marked - UU or XX:[u], Base64:[b], HTML:[h], Quoted-Printable:[q] ");
    const std::string k = LowerKey(c.WaitKey());
    if (k == key::kEsc) break;
    StatusPrompt(app);
    const std::string answer =
        c.LineInput(kNamePrompt);
    ClearStatusRow(app);
    const std::string typed = SlashesToBackslashes(Trim(answer));
    if (typed == "*") break;
    const std::string decoder = DecoderFor(k);
    if (decoder.empty()) continue;

    const int last_line = ShownLines(app);
    const int first = v.block_start;
    const int last = first < v.block_end ? std::min(v.block_end, last_line) : last_line;
    if (!WriteHandOff(app, hand_off, first, last)) break;

    const std::string program = app.cmd.FindProgram(decoder + ".*");
    if (program.empty()) {
      ErrorBeep(app);
      StatusPrompt(app);
      c.Write("Decoder not found ! [Press any key to continue] ");
      c.WaitKey();
      continue;
    }
    std::string output;
    if (!typed.empty()) output = s.LocalDecodeOutput == 1 ? s.CurrentPath + typed : typed;
    std::vector<CommandArg> args = {{CommandArg::Program, program},
                                    {CommandArg::DosPath, hand_off}};
    if (!output.empty()) {
      // A name on a drive or in a folder that does not exist gets the disk message.
      std::string host;
      if (int e = app.fs.Resolve(output, host); e != 0) {
        app.fs.Delete(hand_off);
        DiskMessageHandler(app, e);
        break;
      }
      args.push_back({CommandArg::DosPath, output});
    }
    std::string said;
    if (app.cmd.Run(args, said) != 0 && !ShowFailure(app, said, output)) {
      app.fs.Delete(hand_off);
      break;
    }

    std::string after;
    if (!output.empty()) after = OfferDecodedFile(app, output);
    app.fs.Delete(hand_off);
    if (after == key::F(5)) EditFile(app, app.view.output_file);
    return true;
  }
  DrawViewerStatus(app);
  return false;
}

}  // namespace kv
