// Edit: the configured text editor on the current output file or on another file.
#include <string>
#include <vector>

#include "common/app.h"
#include "output/output.h"
#include "common/prompts.h"
#include "output/transfer.h"
#include "platform/command.h"
#include "platform/console.h"
#include "viewer/viewer.h"

namespace kv {

namespace {

// Asks which file to edit: true with view.output_file the chosen file.
bool ChooseFile(App& app) {
  ViewerState& v = app.view;
  Console& c = app.con;
  for (;;) {
    StatusPrompt(app);
    c.Write("Edit file: ... " + LastChars(v.output_file, 20));
    c.Column(37);
    c.Write("  Ok:[ENTER] - other:[SPace] - Exit:[ESC] ");
    const std::string k = c.WaitKey();
    if (k == key::kEsc) return false;
    if (k == key::kEnter) {
      if (!v.output_file.empty()) return true;
      ErrorBeep(app);  // there is no file yet: name one with SPACE
      continue;
    }
    if (k != key::kSpace) continue;
    StatusPrompt(app);
    std::string name = Trim(SlashesToBackslashes(c.LineInput("Edit [d:\\path\\] FILEname : ")));
    if (name.empty()) return false;
    if (name.find(':') == std::string::npos && name.find('\\') == std::string::npos)
      name = app.s.CurrentPath + name;
    if (IsSourceFile(app, name)) {
      BadTargetMessage(app);
      continue;
    }
    v.output_file = name;
    return true;
  }
}

}  // namespace

bool EditFile(App& app, const std::string& dos_file) {
  Shared& s = app.s;
  if (Trim(s.EditorCommand).empty()) s.EditorCommand = "EDIT";
  std::vector<CommandArg> args = EditorCommandFor(app.cmd, s.EditorCommand);
  args.push_back({CommandArg::DosPath, dos_file});
  if (app.cmd.Run(args) >= 0) return true;
  CannotRun(app, args.front().value);
  return false;
}

void EditOutputFile(App& app) {
  const ViewerState& v = app.view;
  Console& c = app.con;
  StatusPrompt(app);
  if (app.loaded.LongItem && v.block_start != 0) {
    c.Write("LONG item, may have truncated lines, best to edit apart / continue:[ENTER]");
    if (c.WaitKey() != key::kEnter) return;
  }
  if (!ChooseFile(app)) return;
  // The editor must not change the folder being read behind the index's back.
  if (IsSourceFile(app, v.output_file)) {
    BadTargetMessage(app);
    return;
  }
  EditFile(app, v.output_file);
}

}  // namespace kv
