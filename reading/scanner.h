// The mail file scanner: one sequential pass over a source (or the files of a series)
// that splits it into items, fills the item table and writes one index entry per item.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kv {

struct App;
class DosFile;

// Receives the two lines of each entry as it is formatted.
using EntrySink = std::function<void(const std::string& line1, const std::string& line2)>;

// True when a source's lines end with a lone LF: within its first four LF bytes at
// least one LF and no CR, and the file is longer than 80 bytes.
bool DetectLfOnly(DosFile& file);

// SourceSize and LfOnly from SourceFile (both 0 when it cannot be opened).
void ExamineSource(App& app);

// The member name of series entry k (the 12-character name field without blanks).
std::string SeriesMemberName(const App& app, int k);

// What the scan leaves besides the item table.
struct ScanResult {
  bool stopped = false;  // a limit was reached; the rest of the source is not read
  int64_t covered = 0;   // bytes of the source the items describe (SourceSize unless stopped)
};

// Scans SourceFile (or the series) in ReadingMode from position `from` on, with
// CurrentItem the number of the first item to find. Sets ItemCount, HeaderSeen and the
// item table, hands each entry to `sink`, and leaves CurrentItem = 1. Uses LfOnly.
ScanResult Scan(App& app, int64_t from, const EntrySink& sink);

}  // namespace kv
