// The item viewer and character remapping.
#pragma once

#include <string>

namespace kv {

struct App;
class LineReader;

// Shows the loaded item; returns with CurrentItem set, or loaded.stop for leaving.
void ViewItem(App& app);
// Maps a line by the char-list in force; false when the line is to be dropped.
bool MapLine(const App& app, std::string& line);
// The remapping prompt (Ctrl+F2 in the viewer, the index list and the browser).
void RemapPrompt(App& app);
// Loads char-list pairs from the reader's position to the end or an end mark.
void LoadCharList(App& app, LineReader& in);

}  // namespace kv
