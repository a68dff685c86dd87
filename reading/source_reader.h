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

 private:
  bool Fill();
  bool HaveData();
  DosFile* file_ = nullptr;
  std::vector<char> buf_;
  int64_t buf_pos_ = 1;
  size_t buf_len_ = 0;
  int64_t pos_ = 1;
  bool ctrl_z_ = false;
};

}  // namespace kv
