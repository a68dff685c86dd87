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

class LineMaker;

// One loaded item. Its display lines are made when they are needed (LineMaker keeps
// positions only); read them through FetchLine and HasLine (reading/reading.h).
struct LoadedItem {
  std::shared_ptr<LineMaker> maker;
  std::shared_ptr<const std::string> decoded_text;  // the decoded view's UTF-8 text
  // Header condensing: shown lines 1..CondensedLines are the slots (texts in line-table
  // mode, made lines in long-item mode), then made lines from body_from on.
  std::vector<std::string> slot_texts;
  std::vector<int> slot_lines;
  int body_from = 0;
  int capacity = 0;
  // Lines known so far: all of them once the item's end was found (lines_complete).
  int LineCount = 0;
  int ShownLineCount = 0;
  int CondensedLines = 0;
  bool lines_complete = true;
  bool single = false;          // a source of one item: an overflow means long-item mode
  bool LongItem = false;        // the long-item decision
  bool LongItemNotice = false;  // entered after the long-item prompt
  bool stop = false;            // viewer asks to leave the source
  bool decoded = false;         // the lines are the decoded view of a mail item (UTF-8)
  bool has_decoded = false;     // the item has a decoded view (shown or not)
  bool mime_header = false;     // the item has a MIME-Version header
  int toggled_item = 0;         // the item whose view the viewer key switched (0: none)
  // The file the item comes from, kept open so each screen reads only the lines it
  // shows; reopened by name when something closed it.
  DosFile src;
  LineReader reader;
  std::string src_name;
  void Release() {
    maker.reset();
    decoded_text.reset();
    slot_texts.clear();
    slot_lines.clear();
    body_from = 0;
    capacity = 0;
    lines_complete = true;
    decoded = has_decoded = mime_header = false;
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
