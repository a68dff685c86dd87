// What copy, print, edit and the buffer-file dialog share inside this folder: the
// dialog itself, the transfer to a target, and the test that keeps the source safe.
#pragma once

#include <string>

namespace kv {

struct App;

// How the buffer-file dialog ended.
enum class DialogEnd { Done, Failed, Cancelled, ReplyOn };
// The "Append to: " dialog on view.output_file. For a copy, ENTER runs the transfer;
// for a list operation (join, extract) ENTER only tests the target.
DialogEnd BufferFileDialog(App& app, bool list_operation);

enum class TransferEnd { Done, OpenFailed, WriteFailed };
// Appends the block (block-marked flag set) or the whole current item to `target`, a
// file or a printer device. A failed write cuts a file back to its old length.
TransferEnd CopyToTarget(App& app, const std::string& target);
// Opens the target of a join or extract for appending and closes it again.
bool TestListTarget(App& app, const std::string& target);

// True when the name is the open source, the file the current item is read from or
// the source's index file, under whatever spelling.
bool IsSourceFile(App& app, const std::string& dos_name);
// Error beep and "Bad target ..." on the status row; a key is awaited.
void BadTargetMessage(App& app);

}  // namespace kv
