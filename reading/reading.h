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
// Writes the mark of every item into the index file (beeps without one); with
// FlushListMode, or when asked, also writes the flush list FlushListFile.
void StoreMarks(App& app, bool with_flush_list = false);
// Deletes the index file of a source with fewer than SmallSourceLimit items.
void DropSmallIndex(App& app);
// The two 80-character lines of index entry n (1-based), read by position from
// IndexFileName; false when there is no valid index or no such entry.
bool ReadIndexEntry(App& app, int n, std::string& line1, std::string& line2);

// True when the loaded item has display line n; its lines are made up to there.
// ShownLineCount holds the lines known so far, all of them once the end was found.
bool HasLine(App& app, int n);
// Makes the lines to the item's end (Ctrl+PgDn, a search, a count): ShownLineCount is
// then the item's. With poll, ESC stops a long count: false then.
bool FindItemEnd(App& app, bool poll);
// ShownLineCount once the end is found.
int ShownLines(App& app);
// The loaded item is shown in its decoded view (the lines are UTF-8 text).
bool ShowsDecodedView(const App& app);

// Display line n (1-based) of the loaded item: the display line without trailing
// blanks, or in long-item mode the source line (by the source's line rule), cleaned,
// trailing blanks removed and cut to DisplayWidth. "" when the item has no line n.
std::string FetchLine(App& app, int n);
// The whole display line n: the display line as an 80-character field (trailing blanks
// kept), or in long-item mode the whole source line.
std::string FetchWholeLine(App& app, int n);
// Closes the source the loader keeps open for the viewer (it is reopened on demand).
void CloseSource(App& app);

// Maps a line by the char-list in force; false when the line is to be dropped.
bool MapLine(const App& app, std::string& line);

// Every TAB becomes exactly one blank (no tab stops).
std::string ReplaceTabs(std::string_view text);

}  // namespace kv
