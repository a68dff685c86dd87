// Reading a source: Find index, the index check with its scan or load, the item
// loader, and the index-file operations other screens call.
#pragma once

#include <string>

namespace kv {

struct App;

// Computes IndexFileName from SourceFile; ReloadState 1 when an index file exists.
void FindIndex(App& app);
// The index check (scan or load) and the item loader with the viewer, for the
// source in SourceFile and the ReadingMode in force.
void ReadSource(App& app);
// Writes the mark of every item into the index file (beeps without one).
void StoreMarks(App& app);
void DropSmallIndex(App& app);
// Display line n (1-based) of the loaded item, from the line table or the source.
std::string FetchLine(App& app, int n);
// Entry n (1-based) of the index file, read at its fixed position: its two 80-character
// lines without CR LF. False when it cannot be read (no index file, short file).
bool ReadIndexEntry(App& app, int n, std::string& line1, std::string& line2);

}  // namespace kv
