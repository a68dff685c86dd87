// Tables of the source being read: the item table and the loaded item.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos_fs.h"

namespace kv {

// Item start (1-based byte position), mark (0 none, 1 =d=, 2 ***, 3 *r*) and digest
// flag, indexed 1..capacity (entry 0 unused).
struct ItemTable {
  std::vector<int64_t> start;
  std::vector<int16_t> mark;
  std::vector<int16_t> digest;
  // When a scan stopped at a limit: the first byte it did not read, where the last item
  // ends (0 = the last item runs to the end of the source).
  int64_t read_limit = 0;
  void Recreate(int capacity) {
    if (capacity < 0) capacity = 0;
    start.assign(size_t(capacity) + 1, 0);
    mark.assign(size_t(capacity) + 1, 0);
    digest.assign(size_t(capacity) + 1, 0);
    read_limit = 0;
  }
  int Capacity() const { return start.empty() ? 0 : int(start.size()) - 1; }
};

// One loaded item: the line table, or the line-offset table in long-item mode. Read
// display lines through FetchLine (reading/reading.h).
struct LoadedItem {
  std::vector<std::string> lines;  // display lines 1..ShownLineCount, 80-character
                                   // blank-padded fields (index 0 unused)
  std::vector<int64_t> offsets;    // long-item mode: 1-based positions (index 0 unused)
  int capacity = 0;
  int LineCount = 0;
  int ShownLineCount = 0;
  int CondensedLines = 0;
  bool LongItem = false;        // the long-item decision
  bool LongItemNotice = false;  // entered after the long-item prompt
  bool stop = false;            // viewer asks to leave the source
  // The file the item comes from, kept open so each screen reads only the lines it
  // shows; reopened by name when something closed it.
  DosFile src;
  LineReader reader;
  std::string src_name;
  void Release() {
    lines.clear();
    lines.shrink_to_fit();
    offsets.clear();
    offsets.shrink_to_fit();
    capacity = 0;
  }
};

}  // namespace kv
