// The files a line table is made of, for tests of the paths that find line ends: each
// with a name for the test's messages.
#pragma once

#include <string>
#include <vector>

namespace kv::test {

struct TypicalFile {
  const char* name;
  std::string data;
};

// `lines` ordinary lines in CR LF and in LF, CR LF with stray LF-only lines, no line end
// after the last line, a 10 MB line, an empty file, a file of only line ends.
inline std::vector<TypicalFile> TypicalFiles(int lines) {
  std::string crlf, lf;
  for (int i = 0; i < lines; ++i) {
    const std::string text = "line " + std::to_string(i) + " of an ordinary text file";
    crlf += text + "\r\n";
    lf += text + "\n";
  }
  std::string stray = crlf;
  for (size_t at = 100; at < stray.size(); at += 997)
    if (stray[at] == '\r') stray.erase(at, 1);
  return {
      {"CR LF", crlf},
      {"LF", lf},
      {"CR LF with stray LF-only lines", stray},
      {"no line end after the last line", crlf + "last words"},
      {"a 10 MB line", "first\r\n" + std::string(10 << 20, 'w') + "\r\nafter\r\n"},
      {"empty", ""},
      {"only line ends", std::string(500, '\n') + std::string(300, '\r')},
  };
}

}  // namespace kv::test
