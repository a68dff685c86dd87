// Buffered line reading for every reader of sources and list files: large blocks,
// line ends found with memchr, and a line kept only up to a given length, so a line of
// gigabytes costs no more memory than any other.
#include <algorithm>
#include <cstring>

#include "platform/byte_scan.h"
#include "platform/dos_fs.h"

namespace kv {

namespace {
constexpr char kCtrlZ = 0x1a;
}

void ReadBuffer::Resize(size_t n) {
  if (n == size_) return;
  constexpr size_t kPage = 4096, kOffset = kPage / 2;
  store_.reset(new char[n + kPage]);
  const size_t at = size_t(reinterpret_cast<uintptr_t>(store_.get()) % kPage);
  data_ = store_.get() + (kOffset + kPage - at) % kPage;
  size_ = n;
}

void LineReader::Attach(DosFile* file) {
  file_ = file;
  buf_.Resize(kBlock);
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
  hits_n_ = hit_i_ = hits_from_ = hits_to_ = 0;
  // Looked for when a line is first read by the CR rule: the sweep finds it anyway.
  z_from_ = buf_len_ + 1;
  z_off_ = 0;
  return got > 0;
}

// The CR rule looks for ^Z once per block, not once per line.
size_t LineReader::NextCtrlZ(size_t off) {
  if (off < z_from_ || off > z_off_) {
    const void* z = std::memchr(buf_.data() + off, kCtrlZ, buf_len_ - off);
    z_off_ = z ? size_t(static_cast<const char*>(z) - buf_.data()) : buf_len_;
    z_from_ = off;
  }
  return z_off_;
}

void LineReader::Discard() {
  buf_pos_ = pos_;
  buf_len_ = 0;
  hits_n_ = hit_i_ = hits_from_ = hits_to_ = 0;
}

bool LineReader::NextLine(std::string_view& line, bool lf_only, size_t keep, int64_t* length) {
  auto copied = [&] {
    const bool ok = ReadLine(spill_, lf_only, keep, length);
    line = spill_;
    return ok;
  };
  if ((!lf_only && ctrl_z_) || !HaveData()) return copied();
  const size_t off = size_t(pos_ - buf_pos_);
  // A CR in the block's last byte needs the next block to tell whether an LF follows.
  const size_t limit = lf_only ? buf_len_ : buf_len_ - 1;
  const bool current = hits_lf_ == lf_only && off >= hits_from_ && off <= hits_to_ &&
                       (hit_i_ == 0 || hits_[hit_i_ - 1] < off);
  if (!current || (hit_i_ == hits_n_ && hits_to_ < limit)) {
    hits_.resize(4096);
    hits_lf_ = lf_only;
    hits_from_ = off;
    hits_n_ = hit_i_ = 0;
    if (limit > off) {
      const char* from = buf_.data() + off;
      hits_n_ = lf_only ? FindEvery(from, limit - off, '\n', hits_.data(), hits_.size())
                        : FindEveryOf(from, limit - off, '\r', kCtrlZ, hits_.data(), hits_.size());
      for (size_t k = 0; k < hits_n_; ++k) hits_[k] += uint32_t(off);
    }
    hits_to_ = hits_n_ == hits_.size() ? hits_[hits_n_ - 1] + 1 : std::max(limit, off);
  }
  while (hit_i_ < hits_n_ && hits_[hit_i_] < off) ++hit_i_;
  if (hit_i_ == hits_n_) return copied();  // the line goes on past the block
  const size_t end = hits_[hit_i_];
  const char* p = buf_.data() + off;
  if (buf_[end] == kCtrlZ && !lf_only) return copied();
  ++hit_i_;
  size_t n = end - off;
  pos_ = buf_pos_ + int64_t(end) + 1;
  if (lf_only) {
    if (n > 0 && p[n - 1] == '\r') --n;
  } else if (buf_[end + 1] == '\n') {
    ++pos_;
  }
  if (length) *length = int64_t(n);
  line = std::string_view(p, std::min(n, keep));
  return true;
}

bool LineReader::AtEnd(bool lf_only) {
  if (!lf_only && ctrl_z_) return true;
  if (!HaveData()) return true;
  return !lf_only && buf_[size_t(pos_ - buf_pos_)] == kCtrlZ;
}

bool LineReader::HaveData() {
  if (pos_ >= buf_pos_ && pos_ < buf_pos_ + int64_t(buf_len_)) return true;
  return Fill();
}

bool LineReader::ReadLine(std::string& line, bool lf_only, size_t keep, int64_t* length) {
  line.clear();
  int64_t total = 0;
  bool last_cr = false;  // the block read so far ended with a CR
  auto take = [&](const char* p, size_t n) {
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
        // A CR right before the LF ends the line with it (it may close the last block).
        if (total > 0 && (q > p ? q[-1] == '\r' : last_cr)) {
          if (line.size() == size_t(total)) line.pop_back();
          --total;
        }
        return done(true);
      }
      last_cr = n > 0 && p[n - 1] == '\r';
    } else {
      const size_t zn = NextCtrlZ(off) - off;  // bytes before the next ^Z
      const char* q = static_cast<const char*>(std::memchr(p, '\r', zn));
      const size_t span = q ? size_t(q - p) : zn;
      if (!q && zn < n) {
        const char* z = p + zn;
        take(p, size_t(z - p));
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

bool LineReader::LineStarts(bool lf_only, int64_t until, std::vector<int64_t>& starts,
                            size_t max_size) {
  bool reached = false;
  std::string scratch;
  uint32_t hits[4096];
  while (starts.size() < max_size && !(until && pos_ >= until)) {
    if ((!lf_only && ctrl_z_) || !HaveData()) break;
    // Every line that ends inside the block is found in one sweep over it (the CR rule
    // looks for ^Z in the same sweep); a line across blocks, a ^Z or the end of the file
    // goes the long way. A CR in the block's last byte needs the next block to tell
    // whether an LF follows it.
    const size_t off = size_t(pos_ - buf_pos_);
    const size_t limit = lf_only ? buf_len_ : buf_len_ - 1;
    const size_t cap = std::min(sizeof hits / sizeof *hits, max_size - starts.size());
    const char* from = buf_.data() + off;
    size_t got = 0;
    if (limit > off)
      got = lf_only ? FindEvery(from, limit - off, '\n', hits, cap)
                    : FindEveryOf(from, limit - off, '\r', kCtrlZ, hits, cap);
    const int64_t base = buf_pos_ + int64_t(off);
    size_t k = 0;
    for (; k < got && from[hits[k]] != kCtrlZ; ++k) {
      starts.push_back(pos_);
      pos_ = base + int64_t(hits[k]) + 1;
      if (!lf_only && from[hits[k] + 1] == '\n') ++pos_;
      reached = until && pos_ >= until;
      if (reached) return true;
    }
    if (k == 0) {
      const int64_t start = pos_;
      if (!ReadLine(scratch, lf_only, 0)) break;
      starts.push_back(start);
      reached = until && pos_ >= until;
    }
  }
  return reached;
}

}  // namespace kv
