// Reading a source: Find index, the index check with its scan or load, the item
// loader, and the index-file operations other screens call.
#pragma once

#include <string>
#include <string_view>

#include "common/shared.h"

namespace kv {

struct App;

// Computes IndexFileName from SourceFile; ReloadState 1 when an index file exists.
void FindIndex(App& app);
// The reading mode the label of the index file's header names (News/Mail, Mail/fuzzy);
// false when it names none.
bool IndexLabelMode(App& app, Mode& mode);
// The index check (scan or load) and the item loader with the viewer, for the
// source in SourceFile and the ReadingMode in force. Returns to the main loop with
// SourceFile, BrowseSpec and ReloadState as the viewer or the prompts left them.
void ReadSource(App& app);
// Writes the mark of every item into the index file (beeps without one); with
// FlushListMode, or when asked, also writes the flush list FlushListFile.
void StoreMarks(App& app, bool with_flush_list = false);
// Deletes the index file of a source with fewer than SmallSourceLimit items.
void DropSmallIndex(App& app);
// The two 80-character lines of index entry n (1-based), read by position from
// IndexFileName; false when there is no valid index or no such entry.
bool ReadIndexEntry(App& app, int n, std::string& line1, std::string& line2);

// Display line n (1-based) of the loaded item: the line-table field without trailing
// blanks, or in long-item mode the source line read through the line-offset table (by
// the source's line rule), trailing blanks removed and cut to DisplayWidth. "" outside
// 1..ShownLineCount.
std::string FetchLine(App& app, int n);
// The whole display line n: the 80-character field of the line table (trailing blanks
// kept), or in long-item mode the whole source line.
std::string FetchWholeLine(App& app, int n);
// Closes the source the loader keeps open for the viewer (it is reopened on demand).
void CloseSource(App& app);

// Every TAB becomes exactly one blank (no tab stops).
std::string ReplaceTabs(std::string_view text);

}  // namespace kv
