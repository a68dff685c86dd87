// Tables of the source being read: the item table and the loaded item.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "common/shared.h"
#include "platform/dos_fs.h"

namespace kv {

// Item start (1-based byte position), mark (0 none, 1 =d=, 2 ***, 3 *r*) and digest
// flag, indexed 1..Capacity() (entry 0 unused). The tables grow as items come, up to
// the limit they were made for, so a limit of millions costs nothing until it is used.
struct ItemTable {
  std::vector<int64_t> start;
  std::vector<int16_t> mark;
  std::vector<int16_t> digest;
  // When a scan stopped at a limit: the first byte it did not read, where the last item
  // ends (0 = the last item runs to the end of the source).
  int64_t read_limit = 0;
  // Entries 1..capacity, all usable at once.
  void Recreate(int capacity) { Make(capacity, capacity); }
  // Room for a few entries, growing by Room() up to `limit`.
  void RecreateUpTo(int limit) { Make(std::min(limit, kFirstRoom), limit); }
  // Entries 1..n usable; false when n is beyond the limit or memory is short (the
  // scan then stops there as at a limit).
  bool Room(int n) {
    if (n <= Capacity()) return true;
    if (n > limit_) return false;
    const int64_t doubled = std::max<int64_t>(n, int64_t(Capacity()) * 2);
    const size_t want = size_t(std::min<int64_t>(limit_, doubled)) + 1;
    const size_t keep = start.size();
    try {
      start.resize(want, 0);
      mark.resize(want, 0);
      digest.resize(want, 0);
    } catch (const std::bad_alloc&) {
      start.resize(keep);
      mark.resize(keep);
      digest.resize(keep);
      return false;
    }
    return true;
  }
  int Capacity() const { return start.empty() ? 0 : int(start.size()) - 1; }
  int Limit() const { return limit_; }

 private:
  static constexpr int kFirstRoom = 1024;
  void Make(int capacity, int limit) {
    limit_ = std::max(0, limit);
    const size_t n = size_t(std::clamp(capacity, 0, limit_)) + 1;
    start.assign(n, 0);
    mark.assign(n, 0);
    digest.assign(n, 0);
    read_limit = 0;
  }
  int limit_ = 0;
};

// Display lines as fixed 80-character fields, blank-padded, kept in large blocks: a
// text of a million lines costs its fields and no allocation per line.
class LineTable {
 public:
  static constexpr size_t kField = 80;
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  void clear() {
    blocks_.clear();
    count_ = 0;
  }
  // The text cut or padded to the field width.
  void push_back(std::string_view text) {
    // Not value-initialised: every field is written before it is read.
    if (count_ % kPerBlock == 0) blocks_.emplace_back(new char[kPerBlock * kField]);
    ++count_;
    Set(count_ - 1, text);
  }
  void assign(size_t n, std::string_view text) {
    clear();
    for (size_t i = 0; i < n; ++i) push_back(text);
  }
  // const, so that an assignment to a line does not compile instead of doing nothing.
  const std::string_view operator[](size_t i) const {
    return std::string_view(Slot(i), kField);
  }
  void Set(size_t i, std::string_view text) {
    char* f = Slot(i);
    const size_t n = std::min(text.size(), kField);
    if (n) std::memcpy(f, text.data(), n);
    std::memset(f + n, ' ', kField - n);
  }
  void swap(LineTable& other) {
    blocks_.swap(other.blocks_);
    std::swap(count_, other.count_);
  }

 private:
  static constexpr size_t kPerBlock = 4096;
  char* Slot(size_t i) const { return blocks_[i / kPerBlock].get() + (i % kPerBlock) * kField; }
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t count_ = 0;
};

// One loaded item: the line table, or the line-offset table in long-item mode. Read
// display lines through FetchLine (reading/reading.h).
struct LoadedItem {
  LineTable lines;  // display lines 1..ShownLineCount (index 0 unused)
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
    offsets.clear();
    offsets.shrink_to_fit();
    capacity = 0;
  }
};

// The messages of the Maildir being read, 1..count in item order (entry 0 unused):
// where each file was last seen ("new" or "cur" and its name) and its delivery time.
struct MaildirMessage {
  std::string sub, name;
  int64_t time = 0;
};
struct MaildirState {
  bool open = false;   // the source being read is a Maildir
  Mode mode_before = Mode::MailNews;  // the reading mode for the sources after it
  std::string host;    // its real host path: names its cache files
  std::string index, list;  // its index and message list in the cache folder
  mutable std::vector<MaildirMessage> msgs = std::vector<MaildirMessage>(1);
};

}  // namespace kv
