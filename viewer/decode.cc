// Decode: the marked lines go to a hand-off file and an outside decoder is run on it.
// The program decodes nothing itself; the decoders we ship live beside it.
#include <algorithm>
#include <string>
#include <vector>

#include "common/app.h"
#include "common/keys.h"
#include "common/prompts.h"
#include "platform/command.h"
#include "platform/console.h"
#include "platform/dos_fs.h"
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

}  // namespace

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
        c.LineInput("(Exit:[*]+ENTER) If decoder allows name out-file (NO path!) to: ");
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
    if (!output.empty()) {
      v.output_file = output;
      StatusPrompt(app);
      c.Write("Look at decoded file ..." + LastChars(v.output_file, 20) + " use Edit/[" +
              Label(app, 55) + "] ! [Press a key]");
      c.Locate(s.ScreenRows, 79);
      after = TranslateKey(app.keys, kViewerBlock, c.WaitKey());
    }
    app.fs.Delete(hand_off);
    if (after == key::F(5)) EditFile(app, app.view.output_file);
    return true;
  }
  DrawViewerStatus(app);
  return false;
}

}  // namespace kv
