// The decoded view against Python's email package reading the same bytes: Python's
// own test messages and messages Python makes in many charsets and encodings.
// Header fields and body text are compared word by word, saved parts byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mime/mime.h"
#include "support/test_app.h"

namespace kv::mime {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream ss(s);
  for (std::string line; std::getline(ss, line);) out.push_back(line);
  return out;
}

std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream ss(s);
  for (std::string w; ss >> w;) out.push_back(w);
  return out;
}

fs::path PythonDataDir() {
  for (const auto& lib : {"/usr/lib"}) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(lib, ec)) {
      fs::path d = e.path() / "test/test_email/data";
      if (e.path().filename().string().starts_with("python3") && fs::exists(d / "msg_01.txt")) return d;
    }
  }
  return {};
}

const std::string kScript = std::string(KOVALIN_SOURCE_DIR) + "/tests/mime/python_reading.py";

class PythonReading : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir();
    const std::string d = dir_->path();
    ASSERT_EQ(std::system(("python3 " + kScript + " make " + d).c_str()), 0);
    std::string list;
    for (const auto& e : fs::directory_iterator(d)) messages_.push_back(e.path());
    fs::path data = PythonDataDir();
    if (!data.empty()) {
      for (const auto& e : fs::directory_iterator(data)) {
        if (e.path().filename().string().starts_with("msg_")) messages_.push_back(e.path());
      }
    }
    std::sort(messages_.begin(), messages_.end());
    for (const auto& m : messages_) list += " " + m.string();
    ASSERT_EQ(std::system(("python3 " + kScript + " read " + d + list).c_str()), 0);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
    messages_.clear();
  }
  static fs::path Out(const fs::path& msg, const std::string& ext) {
    return fs::path(dir_->path()) / (msg.filename().string() + ext);
  }
  static bool Generated(const fs::path& msg) { return msg.parent_path() == fs::path(dir_->path()); }

  static inline test::TempDir* dir_ = nullptr;
  static inline std::vector<fs::path> messages_;
};

TEST_F(PythonReading, FindsTheMessagesOfBothSources) {
  size_t made = std::count_if(messages_.begin(), messages_.end(), Generated);
  EXPECT_GE(made, 12u);
  EXPECT_GE(messages_.size() - made, 40u) << "Python's email test messages are missing";
}

TEST_F(PythonReading, HeaderFieldsDecodeAsPythonDecodesThem) {
  for (const auto& m : messages_) {
    DecodedView v = DecodeMessage(ReadAll(m));
    std::vector<std::string> ours;
    for (const std::string& line : Lines(v.text)) {
      if (line.empty()) break;
      ours.push_back(line);
    }
    std::vector<std::string> theirs = Lines(ReadAll(Out(m, ".headers")));
    EXPECT_EQ(ours.size(), theirs.size()) << m;
    for (size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i) EXPECT_EQ(Words(ours[i]), Words(theirs[i])) << m << " field " << i;
  }
}

// Python's messages whose multipart cannot be split: Python keeps the body as one
// part and shows nothing of it; the reader says so and shows it as it stands.
struct Unsplit {
  const char* name;
  const char* problem;
} const kUnsplit[] = {
    {"msg_17.txt", "[The parts' boundary was not found; shown as it stands]"},
    {"msg_25.txt", "[A multipart without a boundary; shown as it stands]"},
    {"msg_31.txt", "[The parts' boundary was not found; shown as it stands]"},
    {"msg_41.txt", "[A multipart without a boundary; shown as it stands]"},
};

const Unsplit* UnsplitCase(const fs::path& m) {
  for (const Unsplit& u : kUnsplit) {
    if (m.filename() == u.name) return &u;
  }
  return nullptr;
}

// Whether our words hold Python's: plain text word for word; HTML text ("H "
// words) in order among ours, which the converter may add link numbers and bullets to.
::testing::AssertionResult HasWords(const std::vector<std::string>& ours, const std::vector<std::string>& theirs) {
  size_t at = 0;
  for (size_t k = 0; k < theirs.size(); ++k) {
    const std::string& w = theirs[k];
    if (w.starts_with("H ")) {
      const std::string h = w.substr(2);
      // A word next to markup may carry the converter's punctuation.
      auto it = std::find_if(ours.begin() + long(at), ours.end(),
                             [&](const std::string& o) { return o.find(h) != std::string::npos; });
      if (it == ours.end()) return ::testing::AssertionFailure() << "HTML word \"" << h << "\" after word " << at;
      at = size_t(it - ours.begin()) + 1;
      continue;
    }
    if (at >= ours.size()) return ::testing::AssertionFailure() << "ours ends before Python's word \"" << w << "\"";
    if (ours[at] != w)
      return ::testing::AssertionFailure() << "word " << at << " is \"" << ours[at] << "\", Python's \"" << w << "\"";
    ++at;
  }
  if (at != ours.size()) return ::testing::AssertionFailure() << "ours goes on at \"" << ours[at] << "\"";
  return ::testing::AssertionSuccess();
}

TEST_F(PythonReading, BodyTextHasPythonsWordsInOrder) {
  for (const auto& m : messages_) {
    const std::string bytes = ReadAll(m);
    DecodedView v = DecodeMessage(bytes);
    if (const Unsplit* u = UnsplitCase(m)) {
      EXPECT_EQ(v.problems, std::vector<std::string>{u->problem}) << m;
      EXPECT_NE(v.text.find(u->problem), std::string::npos) << m;
      continue;
    }
    std::vector<std::string> ours;
    for (const std::string& line : Lines(v.text)) {
      if (PartNumberOfLine(line) > 0 && line.find(", ") != std::string::npos && line.back() == ']') continue;
      if (std::find(v.problems.begin(), v.problems.end(), line) != v.problems.end()) continue;
      for (auto& w : Words(line)) ours.push_back(w);
    }
    EXPECT_TRUE(HasWords(ours, Lines(ReadAll(Out(m, ".words"))))) << m;
    if (!v.problems.empty()) ADD_FAILURE() << m << ": " << v.problems.front();
  }
}

TEST_F(PythonReading, PartsAndTheirBytesEqualPythons) {
  for (const auto& m : messages_) {
    const std::string bytes = ReadAll(m);
    DecodedView v = DecodeMessage(bytes);
    std::vector<std::string> theirs = Lines(ReadAll(Out(m, ".parts")));
    EXPECT_EQ(v.parts.size(), theirs.size()) << m;
    for (size_t i = 0; i < std::min(theirs.size(), v.parts.size()); ++i) {
      const Part& p = v.parts[i];
      std::vector<std::string> f;
      std::stringstream ss(theirs[i]);
      for (std::string x; std::getline(ss, x, '\t');) f.push_back(x);
      f.resize(3);
      EXPECT_EQ(p.number, int(i + 1));
      EXPECT_EQ(p.type, f[1]) << m << " part " << i + 1;
      EXPECT_EQ(p.filename, f[2]) << m << " part " << i + 1;
      const std::string payload = PartBytes(bytes, p);
      EXPECT_EQ(p.size, int64_t(payload.size())) << m << " part " << i + 1;
      // Python has no payload for a delivery status, and cuts an unsplit multipart
      // differently at its ends.
      if (fs::exists(Out(m, "." + std::to_string(i + 1) + ".skip")) || p.type.starts_with("multipart/")) continue;
      EXPECT_EQ(payload, ReadAll(Out(m, "." + std::to_string(i + 1) + ".bin"))) << m << " part " << i + 1;
    }
  }
}

// The folder search looks in each charset's own bytes where it can: it must find
// every word Python reads, and no word that is not there.
TEST_F(PythonReading, FolderSearchFindsEveryWordPythonReads) {
  for (const auto& m : messages_) {
    if (!Generated(m)) continue;
    const std::string bytes = ReadAll(m);
    for (std::string w : Lines(ReadAll(Out(m, ".words")))) {
      if (w.starts_with("H ")) w = w.substr(2);
      EXPECT_TRUE(DecodedContains(bytes, w, false)) << m << ": " << w;
      EXPECT_FALSE(DecodedContains(bytes, w + "\x01", false)) << m << ": " << w;
    }
  }
}

}  // namespace
}  // namespace kv::mime
