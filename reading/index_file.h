// The index file beside a mail source: its name, header, loading, writing during a
// scan, the marks written back into it, and the index check that ties them together.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/shared.h"
#include "platform/dos_fs.h"

namespace kv {

struct App;

constexpr int64_t kIndexLine = 82;    // 80 characters + CR LF
constexpr int64_t kIndexEntry = 164;  // two lines
inline int64_t EntryPosition(int64_t n) { return 83 + kIndexEntry * (n - 1); }
inline int64_t MarkPosition(int64_t n) { return 92 + kIndexEntry * (n - 1); }

// The index name of a source: its listed name (case kept) with the extension "IDX"
// (none or DLU) or the extension's first character + "_X". The file layer looks such
// a name up only as spelled.
std::string IndexNameFor(App& app, const std::string& source);
// The index file of a file series (hidden, never a member, never another source's index).
std::string SeriesIndexName(App& app);
// The label a mail folder's index header gives its reading mode ("News/Mail in File ",
// "Digest/Mails in File ", "Mail/mbox in File "), and the mode a label begins with.
std::string ModeLabelText(Mode mode);
bool LabelMode(std::string_view label, Mode& mode);
// The 80-character header line for the source size and ReadingMode. An index that
// covers only the first part of its source (a limit stopped the scan) records both:
// "* covered/whole label"; a reader that takes the number at the start sees `covered`.
std::string IndexHeader(const App& app, int64_t size, int64_t whole = -1);
// The size field of a header: covered/whole, or the one size (whole then -1).
std::string HeaderSizeField(int64_t size, int64_t whole);
// Mark field text for an item mark and back ("-.-", "-d-", "-*-", "-r-").
std::string MarkText(int mark);
int MarkFromText(std::string_view text);

// Check header: ReloadState 1 (IndexedSize set), 2 (not an index), 6 (does not fit) or
// 0 (a size that is none, negative or below the last item's start: build it anew).
void CheckHeader(App& app);
// For an index that does not fit: the number of its entries when a scan stopped at a
// limit wrote it (the item limit, or the largest start an entry holds), else 0.
int IndexedItemsAtLimit(App& app);
// Load index (plain, or into the MaxItems table for an update); false = failed.
bool LoadIndex(App& app, bool update);

// Index writing during a scan.
struct IndexWriter {
  bool on = false;
  bool failed = false;
  int64_t cut_at = 0;  // an update: the first entry written cuts the file to this length
  DosFile file;
  void Append(const std::string& line1, const std::string& line2);
};
void BeginIndex(App& app, IndexWriter& w);
// covered: the source size the entries describe (the header records it).
void FinishIndex(App& app, IndexWriter& w, int64_t covered);

// The index check: validates and loads the index, or scans the source and writes the
// index. Read: the items are ready; Leave: the user left the source at a prompt;
// AsText: a name collision, ReadingMode is now TextHtml.
enum class CheckResult { Read, Leave, AsText };
CheckResult IndexCheck(App& app);

}  // namespace kv
