// The output commands: reply files, copy, print and the editor on the current output
// file. The viewer and the index list call them from their key tables; each does its
// own prompts and says below what the caller still does afterwards.
#pragma once

#include <string>

namespace kv {

struct App;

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
