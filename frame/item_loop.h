// Reading one source: the index check (or text mode), then the loop that loads each
// item and hands it to the viewer. It sits above both the loader and the viewer.
#pragma once

namespace kv {

struct App;

// The index check (scan or load) and the item loop, for the source in SourceFile and
// the ReadingMode in force. Returns to the main loop with SourceFile, BrowseSpec and
// ReloadState as the viewer or the prompts left them.
void ReadSource(App& app);

// Run items: load CurrentItem and view it until the viewer asks to leave; then the
// tables are released and the long-item decision and LF-only flag cleared.
void RunItems(App& app);

}  // namespace kv
