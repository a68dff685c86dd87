// The browser's commands on the entry under the cursor (copy, edit, hooks, rename,
// print, delete) and the DOS shell. The browser calls them from its key loop.
#pragma once

namespace kv {

struct App;

// How a command hands back to the browser's key loop.
enum class OpEnd {
  KeyLines,     // the key lines are written again (the entry line is redrawn too)
  WholeScreen,  // the whole browser screen is shown again, cursor back on the entry
  CopyAgain,    // whole screen, then the copy dialog opens again on the same entry
};

// `index` is the cursor's entry in app.dir (its line may be changed: a deleted or
// renamed file); the file is CurrentPath followed by the entry's name. The browser
// sets the cursor restore count to the index before edit, the hooks and the shell.
OpEnd CopyEntry(App& app, int index);
OpEnd EditEntry(App& app, int index);
OpEnd HookInEntry(App& app, int index);
OpEnd RenameEntry(App& app, int index);
OpEnd PrintEntry(App& app, int index);
OpEnd DeleteEntry(App& app, int index);
OpEnd Hook2Entry(App& app, int index);
OpEnd DosShell(App& app);

}  // namespace kv
