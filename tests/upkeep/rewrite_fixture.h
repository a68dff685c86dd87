// Folders on a temporary drive, opened as the program opens them (index check with its
// scan), then rewritten; and the checks every rewrite must pass: the new index is taken
// at the next opening without a scan and lists what a fresh scan of the new folder lists.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/app.h"
#include "reading/index_file.h"
#include "reading/reading.h"
#include "upkeep/upkeep.h"
#include "viewer/screen_fixture.h"

namespace kv::test {

// Mail item n: four header lines, an empty line, `body` body lines, and a "." line
// unless `dot` is false; lines end with `eol`.
inline std::string MailItem(int n, const std::string& eol, bool dot = true, int body = 2) {
  const std::string i = std::to_string(n);
  std::string t = "From: Sender " + i + " <s" + i + "@example.org>" + eol + "To: Reader <r@x.org>" +
                  eol + "Date: Mon, " + i + " Jan 2024 10:00:00" + eol + "Subject: Item " + i +
                  eol + eol;
  for (int l = 1; l <= body; ++l) t += "Body line " + std::to_string(l) + " of item " + i + eol;
  if (dot) t += "." + eol;
  return t;
}

inline std::string MailFolder(const std::vector<int>& items, const std::string& eol,
                              bool dot = true) {
  std::string t;
  for (int n : items) t += MailItem(n, eol, dot) + (dot ? "" : eol);
  return t;
}

// The same text with CR LF for every LF.
inline std::string CrLf(const std::string& lf) {
  std::string out;
  for (char c : lf) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// Entry n of an index file's text (two lines without CR LF), "" when missing.
inline std::string Entry(const std::string& index, int n) {
  size_t at = 82 + 164 * size_t(n - 1);
  if (index.size() < at + 164) return {};
  return index.substr(at, 80) + index.substr(at + 82, 80);
}
inline int EntryCount(const std::string& index) {
  return index.size() < 82 ? -1 : int((index.size() - 82) / 164);
}
inline std::string MarkOf(const std::string& index, int n) { return Entry(index, n).substr(9, 3); }
inline int NumberOf(const std::string& index, int n) { return std::stoi(Entry(index, n).substr(80, 4)); }
inline long long StartOf(const std::string& index, int n) { return std::stoll(Entry(index, n).substr(0, 8)); }
inline long long HeaderSize(const std::string& index) {
  return std::stoll(index.substr(1, index.find(' ', 2)));
}

inline mode_t ModeOf(const std::string& host) {
  struct stat st {};
  stat(host.c_str(), &st);
  return st.st_mode & 07777;
}

struct RewriteApp : ScreenApp {
  RewriteApp() {
    app.s.MaxItems = 1024;
    base.fs.SetEnv("TMPDIR", base.dir.path());
  }
  std::string Host(const std::string& rel) const { return base.dir.path() + "/" + rel; }
  void Write(const std::string& rel, const std::string& bytes) { base.dir.Write(rel, bytes); }
  std::string Read(const std::string& rel) const { return base.dir.Read(rel); }
  bool Exists(const std::string& rel) const { return base.dir.Exists(rel); }

  // Opens a source as the main loop does; true when it was read without a prompt.
  bool Open(const std::string& dos, Mode mode = Mode::MailNews) {
    app.s.SourceFile = dos;
    app.s.ReadingMode = mode;
    app.s.PendingAction = 0;
    FindIndex(app);
    CheckResult r = CheckResult::Leave;
    bool quiet = Run([&] { r = IndexCheck(app); });
    return quiet && r == CheckResult::Read;
  }
  void Mark(int item, int mark) { app.items.mark[size_t(item)] = int16_t(mark); }
  // Runs one rewrite with the keys given for its messages; false when they ran out.
  bool Rewrite(int action, const std::string& target = "", const std::string& keys = "") {
    app.s.PendingAction = action;
    app.view.output_file = target;
    con.Type(keys);
    return Run([&] { kv::Rewrite(app); });
  }
  std::string Status() const { return con.shots.empty() ? "" : LastShot().Trimmed(app.s.ScreenRows); }
};

// The folder `rel` (with its index `index_rel`) as the next visit finds it: the index
// is taken without a scan or prompt (its marks are loaded), and its entries equal those
// a fresh scan of a copy of the folder writes, but for the marks (or, with
// fields_only, only the header fields: where a poorly formatted folder got its "."
// lines, no scan puts the items where the copy did).
inline void ExpectReopensAsScanned(const std::string& rel, const std::string& index_rel,
                                   Mode mode, const RewriteApp& from, Mode scan_mode,
                                   bool fields_only) {
  SCOPED_TRACE(rel);
  const std::string folder = from.Read(rel), index = from.Read(index_rel);
  RewriteApp again;
  again.Write("A/" + rel, folder);
  again.Write("A/" + index_rel, index);
  std::string dos = "C:\\A\\" + rel;
  for (char& c : dos) c = c == '/' ? '\\' : c;
  ASSERT_TRUE(again.Open(dos, mode)) << again.last_screen;
  EXPECT_EQ(again.app.s.IndexPresent, 1);
  EXPECT_EQ(again.Read("A/" + index_rel), index) << "the opening rewrote the index";
  for (int n = 1; n <= EntryCount(index); ++n)
    EXPECT_EQ(again.app.items.mark[size_t(n)], MarkFromText(MarkOf(index, n))) << n;

  RewriteApp fresh;
  fresh.Write("F/" + rel, folder);
  std::string fdos = "C:\\F\\" + rel;
  for (char& c : fdos) c = c == '/' ? '\\' : c;
  ASSERT_TRUE(fresh.Open(fdos, scan_mode)) << fresh.last_screen;
  const std::string scanned = fresh.Read("F/" + index_rel);
  ASSERT_EQ(EntryCount(index), EntryCount(scanned));
  for (int n = 1; n <= EntryCount(index); ++n) {
    std::string a = Entry(index, n), b = Entry(scanned, n);
    a.replace(9, 3, "-.-");
    if (fields_only) {
      a.replace(0, 8, b.substr(0, 8));
      a.replace(85, 5, b.substr(85, 5));
    }
    EXPECT_EQ(a, b) << "entry " << n;
  }
  if (!fields_only) {
    EXPECT_LE(std::abs(HeaderSize(index) - HeaderSize(scanned)), 1);
  }
}

inline void ExpectReopensAsScanned(const std::string& rel, const std::string& index_rel,
                                   Mode mode, const RewriteApp& from) {
  ExpectReopensAsScanned(rel, index_rel, mode, from, mode, false);
}

}  // namespace kv::test
