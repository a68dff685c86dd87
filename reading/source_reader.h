// Line reading for the scanner and the item loader: the same two line rules as the
// platform's LineReader, but a line is kept only up to a given length (its full length
// is still known), so a source with a line of gigabytes costs no more memory than any
// other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kv {

class DosFile;

class SourceReader {
 public:
  static constexpr size_t kBlock = 1 << 18;

  void Attach(DosFile* file);
  void Seek(int64_t pos);  // 1-based position of the next byte to read
  int64_t Position() const { return pos_; }
  // CR rule: up to the next CR, which is consumed with one LF after it; a ^Z byte ends
  // the readable text. LF rule: up to the next LF, which is consumed. At most `keep`
  // bytes of the line go into `line`; `length` gets the line's full length. False when
  // nothing was left to read.
  bool ReadLine(std::string& line, bool lf_only, size_t keep, int64_t* length = nullptr);
  // The same lines, only their start positions: appended to `starts` until the read
  // position reaches `until` (0: no bound), the text ends, or `starts` holds max_size
  // entries. True when the last line read was the one that reached `until`.
  bool LineStarts(bool lf_only, int64_t until, std::vector<int64_t>& starts, size_t max_size);

 private:
  bool Fill();
  bool HaveData();
  size_t NextCtrlZ(size_t off);  // first ^Z at or after off in the block, or buf_len_
  DosFile* file_ = nullptr;
  std::vector<char> buf_;
  int64_t buf_pos_ = 1;
  size_t buf_len_ = 0;
  int64_t pos_ = 1;
  bool ctrl_z_ = false;
  size_t z_off_ = 0;   // a ^Z found in the block (buf_len_: none) ...
  size_t z_from_ = 0;  // ... searching from here
};

}  // namespace kv
