// The item viewer and what it offers to the rest of the program: the shared search
// prompt, character remapping, and the commands that live beside the viewer
// (searches, grab and run, shell, decoding). The viewer and the index list call the
// commands from their key tables; each does its own prompts and says below what the
// caller still does afterwards. Reply, copy, print and edit are in output/output.h.
#pragma once

#include <string>

#include "reading/reading.h"

namespace kv {

struct App;
namespace mime {
struct Part;
}
class LineReader;

// Shows the loaded item; returns with CurrentItem set, or loaded.stop for leaving.
void ViewItem(App& app);
// Redraws the text rows from the top line offset and puts the cursor on its row.
void DrawViewerText(App& app);
// Writes a display line's text at the cursor: UTF-8 for the decoded view (and UTF-8
// text of the source view where it shows as such), else code page 437 bytes.
void WriteShownLine(App& app, const std::string& text);
// The status line of the current item, then the cursor back on its row.
void DrawViewerStatus(App& app);

enum class SearchKind { Item, Folder, Index };
// Asks for or confirms view.search; true when the search may start.
bool SearchPrompt(App& app, SearchKind kind);
// The search string in the forms lines hold it: bytes (code page 437 as typed, UTF-8
// where it has characters outside that, or a line's bytes as grabbed) and UTF-8 (the
// decoded view's lines). Source bytes are tried in both forms.
struct SearchForms {
  std::string bytes, utf8;
  bool Differ() const { return bytes != utf8; }
  // Whether a line shown in the decoded view (utf8_line) or a source line holds it.
  bool InLine(std::string_view line, bool utf8_line) const;
};
SearchForms SearchText(const App& app);

// The remapping prompt (Ctrl+F2 in the viewer, the index list and the browser).
void RemapPrompt(App& app);
// Loads char-list pairs from the reader's position to the end or an end mark.
void LoadCharList(App& app, LineReader& in);

// Reads one line of a list or configuration file: CR LF and LF line ends both end a
// line, a line beginning with ^Z ends the file. False at the end or on a read error.
bool ReadListLine(LineReader& in, std::string& line);
// The DOS name under which a char-list file can be opened: the name itself, then the
// path search, then the folders of the shipped helpers; "" when it is nowhere.
std::string FindListFile(App& app, const std::string& name);

// What the viewer does after a command.
enum class ViewerStep {
  Stay,      // go on reading keys
  ToLoader,  // return to the item loader: CurrentItem is the item to load (or loaded.stop)
};

// F7: Find in Item; redraws the viewer itself.
void FindInItem(App& app);
// Ctrl+F7, or after the index list took the string (from_index_list): Find in Folder
// from the item after CurrentItem. A hit sets CurrentItem and gives ToLoader (from the
// index list the caller shows the list again instead).
ViewerStep FindInFolder(App& app, bool from_index_list);

// F10: Grab URL-Line; Ctrl+F10: Run Batch; both redraw the viewer themselves.
void GrabLine(App& app);
void RunBatch(App& app);
// The one-line editor of the status row; the edited text, or "" when cancelled (the
// caller redraws its status line). Ins appends the lines after display line
// follow_from (0: none). A text of blanks only comes back unchanged at once.
std::string StatusLineEditor(App& app, const std::string& text, int follow_from = 0);

// Ctrl+F8 with a block start set: true when decoded (the caller clears the block and
// redraws), false when cancelled.
bool Decode(App& app);
// Ctrl+F8 in the decoded view on the line that names a part: saves the part decoded
// under its own file name (or one typed instead), without marks. false when the
// cursor line names no part (the caller goes on with Decode), else true.
bool SavePartOfLine(App& app);
// The name a part is saved under: its own file name without any folder of it (only
// what follows the last slash), in code page 437, or PARTn.BIN.
std::string PartFileName(const mime::Part& p);

}  // namespace kv
