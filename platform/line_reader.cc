#include <cstring>

#include "platform/dos_fs.h"

namespace kv {

namespace {
constexpr char kCtrlZ = 0x1a;
}

void LineReader::Attach(DosFile* file) {
  file_ = file;
  if (buf_.size() != kBlock) buf_.resize(kBlock);
  buf_pos_ = 1;
  buf_len_ = 0;
  pos_ = 1;
  ctrl_z_ = false;
  error_ = 0;
}

void LineReader::Seek(int64_t pos) {
  pos_ = pos < 1 ? 1 : pos;
  ctrl_z_ = false;
}

void LineReader::Discard() {
  buf_pos_ = pos_;
  buf_len_ = 0;
}

// Reads the block that starts at pos_.
bool LineReader::Fill() {
  buf_pos_ = pos_;
  buf_len_ = 0;
  if (!file_ || !file_->IsOpen()) return false;
  size_t got = 0;
  if (int rc = file_->ReadAt(pos_, buf_.data(), buf_.size(), got)) {
    error_ = rc;
    return false;
  }
  buf_len_ = got;
  return got > 0;
}

bool LineReader::HaveData() {
  if (pos_ >= buf_pos_ && pos_ < buf_pos_ + int64_t(buf_len_)) return true;
  return Fill();
}

bool LineReader::AtEnd(bool lf_only) {
  if (!lf_only && ctrl_z_) return true;
  if (!HaveData()) return true;
  return !lf_only && buf_[size_t(pos_ - buf_pos_)] == kCtrlZ;
}

bool LineReader::ReadLine(std::string& line, bool lf_only) {
  line.clear();
  if (!lf_only && ctrl_z_) return false;
  if (!HaveData()) return false;
  bool any = false;
  for (;;) {
    size_t off = size_t(pos_ - buf_pos_);
    const char* p = buf_.data() + off;
    size_t n = buf_len_ - off;
    if (lf_only) {
      const char* q = static_cast<const char*>(std::memchr(p, '\n', n));
      if (q) {
        line.append(p, size_t(q - p));
        pos_ += (q - p) + 1;
        return true;
      }
    } else {
      const char* q = static_cast<const char*>(std::memchr(p, '\r', n));
      size_t span = q ? size_t(q - p) : n;
      if (const char* z = static_cast<const char*>(std::memchr(p, kCtrlZ, span))) {
        line.append(p, size_t(z - p));
        pos_ += z - p;
        ctrl_z_ = true;
        return any || z > p;
      }
      if (q) {
        line.append(p, span);
        pos_ += int64_t(span) + 1;
        // The LF of a CR LF pair may start the next block.
        if (HaveData() && buf_[size_t(pos_ - buf_pos_)] == '\n') ++pos_;
        return true;
      }
    }
    line.append(p, n);
    pos_ += int64_t(n);
    any = true;
    if (!Fill()) return true;  // the last line has no line end
  }
}

}  // namespace kv
