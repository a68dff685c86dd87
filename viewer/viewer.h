// The item viewer, the shared search prompt and character remapping.
#pragma once

#include <string>

namespace kv {

struct App;
class LineReader;

// Shows the loaded item; returns with CurrentItem set, or loaded.stop for leaving.
void ViewItem(App& app);
// Redraws the text rows from the top line offset and puts the cursor on its row.
void DrawViewerText(App& app);
// The status line of the current item, then the cursor back on its row.
void DrawViewerStatus(App& app);

enum class SearchKind { Item, Folder, Index };
// Asks for or confirms view.search; true when the search may start.
bool SearchPrompt(App& app, SearchKind kind);

// Maps a line by the char-list in force; false when the line is to be dropped.
bool MapLine(const App& app, std::string& line);
// The remapping prompt (Ctrl+F2 in the viewer, the index list and the browser).
void RemapPrompt(App& app);
// Loads char-list pairs from the reader's position to the end or an end mark.
void LoadCharList(App& app, LineReader& in);

}  // namespace kv
