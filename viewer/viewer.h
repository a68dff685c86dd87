// The item viewer and what it offers to the rest of the program: the shared search
// prompt, character remapping, and the commands that live beside the viewer
// (searches, grab and run, shell, decoding, reply, copy, print and edit). The viewer
// and the index list call the commands from their key tables; each does its own
// prompts and says below what the caller still does afterwards.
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
// The status line of the current item, then the cursor back on its row.
void DrawViewerStatus(App& app);

enum class SearchKind { Item, Folder, Index };
// Asks for or confirms view.search; true when the search may start.
bool SearchPrompt(App& app, SearchKind kind);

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

// Ctrl+F4 and Ctrl+F5; each redraws the status line itself.
void ToggleReplyMode(App& app);
void CreateReply(App& app);
// The reply-file name chooser ("Reply-Filename is set to: "; also "T" in the settings
// menu); false on ESC. SPACE selects the next template and starts its counter at 1.
bool ChooseReplyFileName(App& app);

// F4 and F9 in the viewer, including their redraws; F5: the editor on the current
// output file (the caller draws the status line and redraws).
void CopyFromViewer(App& app);
void PrintFromViewer(App& app);
void EditOutputFile(App& app);
// Runs EditorCommand on one file (the name goes to the editor as one argument, whatever
// blanks or quotes it holds); false, after a message, when no editor could be started.
// The caller redraws.
bool EditFile(App& app, const std::string& dos_file);
// F4 in the index list: copies item CurrentItem through the buffer-file dialog; the
// list redraws afterwards.
void CopyFromIndexList(App& app);
// The buffer-file dialog for join and extract (PendingAction 4 or 8): true when it
// ended with a target in view.output_file.
bool ChooseJoinTarget(App& app);

}  // namespace kv
