// Placeholder until the browser's file operations land.
#include "browser/browser.h"
#include "browser/file_ops.h"
#include "common/app.h"

namespace kv {

// Each command ignores its arguments and returns a fixed OpEnd: KeyLines for copy, rename, print
// and delete, WholeScreen for the rest. App stays untouched, so the entry lines keep their text.
OpEnd CopyEntry(App&, int) { return OpEnd::KeyLines; }
OpEnd EditEntry(App&, int) { return OpEnd::WholeScreen; }
OpEnd HookInEntry(App&, int) { return OpEnd::WholeScreen; }
OpEnd RenameEntry(App&, int) { return OpEnd::KeyLines; }
OpEnd PrintEntry(App&, int) { return OpEnd::KeyLines; }
OpEnd DeleteEntry(App&, int) { return OpEnd::KeyLines; }
OpEnd Hook2Entry(App&, int) { return OpEnd::WholeScreen; }
OpEnd DosShell(App&) { return OpEnd::WholeScreen; }

}  // namespace kv
