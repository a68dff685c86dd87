/*
 * Reads a DosFile line by line through one block buffer, for CR, CR LF or lone LF line ends.
 * Attach comes first; it and Seek set the 1-based position at which ReadLine goes on. ReadLine
 * scans the buffered bytes and calls Fill whenever the position leaves the block, so a line may
 * span several blocks.
 */
#include "reading/source_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/dos_fs.h"

namespace kv {

namespace {
constexpr char kCtrlZ = 0x1a;
}

void SourceReader::Attach(DosFile* file) {
  file_ = file;
  if (buf_.size() != kBlock) buf_.resize(kBlock);
  buf_pos_ = 1;
  buf_len_ = 0;
  pos_ = 1;
  ctrl_z_ = false;
}

// The buffer is kept: HaveData reuses it when the new position still lies inside.
void SourceReader::Seek(int64_t pos) {
  pos_ = pos < 1 ? 1 : pos;
  ctrl_z_ = false;
}

bool SourceReader::Fill() {
  buf_pos_ = pos_;
  buf_len_ = 0;
  if (!file_ || !file_->IsOpen()) return false;
  size_t got = 0;
  if (file_->ReadAt(pos_, buf_.data(), buf_.size(), got) != 0) return false;
  buf_len_ = got;
  return got > 0;
}

bool SourceReader::HaveData() {
  if (pos_ >= buf_pos_ && pos_ < buf_pos_ + int64_t(buf_len_)) return true;
  return Fill();
}

bool SourceReader::ReadLine(std::string& line, bool lf_only, size_t keep, int64_t* length) {
  line.clear();
  int64_t total = 0;
  auto take = [&](const char* p, size_t n) {
    // With keep 3, "abcdef" gives "abc" but still counts a length of 6.
    if (line.size() < keep) line.append(p, std::min(n, keep - line.size()));
    total += int64_t(n);
  };
  auto done = [&](bool result) {
    if (length) *length = total;
    return result;
  };
  if (!lf_only && ctrl_z_) return done(false);
  if (!HaveData()) return done(false);
  for (;;) {
    const size_t off = size_t(pos_ - buf_pos_);
    const char* p = buf_.data() + off;
    const size_t n = buf_len_ - off;
    if (lf_only) {
      if (const char* q = static_cast<const char*>(std::memchr(p, '\n', n))) {
        take(p, size_t(q - p));
        pos_ += (q - p) + 1;
        return done(true);
      }
    } else {
      const char* q = static_cast<const char*>(std::memchr(p, '\r', n));
      const size_t span = q ? size_t(q - p) : n;
      if (const char* z = static_cast<const char*>(std::memchr(p, kCtrlZ, span))) {
        take(p, size_t(z - p));
        // The position stays on the Ctrl-Z and the flag makes later calls return false until Seek
        // or Attach. Text before it is still returned as a line.
        pos_ += z - p;
        ctrl_z_ = true;
        return done(total > 0);
      }
      if (q) {
        take(p, span);
        pos_ += int64_t(span) + 1;
        // The LF of a CR LF pair may begin the next block.
        if (HaveData() && buf_[size_t(pos_ - buf_pos_)] == '\n') ++pos_;
        return done(true);
      }
    }
    take(p, n);
    pos_ += int64_t(n);
    if (!Fill()) return done(true);  // the last line has no line end
  }
}

}  // namespace kv
