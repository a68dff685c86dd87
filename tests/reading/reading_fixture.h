// Shared set-up for the reading tests: a TestApp with a source on drive C: and helpers
// to write expected index lines field by field.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "common/app.h"
#include "reading/reading.h"
#include "support/test_app.h"

namespace kv::test {

// Joins hand-written fields into one index line; fails the test unless it is 80 long.
inline std::string Row(std::initializer_list<std::string> fields) {
  std::string s;
  for (const auto& f : fields) s += f;
  EXPECT_EQ(s.size(), 80u) << "[" << s << "]";
  return s;
}

inline std::string Text(std::string t, size_t width) {  // left-aligned, blank-padded
  t.resize(width, ' ');
  return t;
}

inline std::string Right(std::string t, size_t width) {  // right-aligned
  return std::string(width - t.size(), ' ') + t;
}

// A whole index file from its header text and entry lines.
inline std::string IndexFile(const std::string& header, std::initializer_list<std::string> lines) {
  std::string out = Text(header, 80) + "\r\n";
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// Text lines joined with CR LF (each line ended).
inline std::string Crlf(std::initializer_list<std::string> lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

class ReadingTest : public ::testing::Test {
 protected:
  TestApp t;
  App& app = t.app;
  Shared& s = t.app.s;

  // Writes a source in the drive's root and makes it the current source.
  void Source(const std::string& name, const std::string& bytes, Mode mode = Mode::MailNews) {
    t.dir.Write(name, bytes);
    s.SourceFile = "C:\\" + name;
    s.ReadingMode = mode;
    s.CurrentPath = "C:\\";
  }
  std::string Status() { return t.con.RowTextTrimmed(s.ScreenRows); }
};

}  // namespace kv::test
