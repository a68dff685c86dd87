// Ctrl+F8 on a part line of the decoded view saves that part, decoded, without marks:
// under its own file name or one typed instead; the saved bytes are what Python's
// email package decodes from the same message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/app.h"
#include "mime/mime.h"
#include "reading/reading.h"
#include "viewer/screen_fixture.h"
#include "viewer/viewer.h"

namespace kv::test {
namespace {

const std::string kScript = std::string(KOVALIN_SOURCE_DIR) + "/tests/mime/python_reading.py";

// One mail made by Python's email package (a PDF, a text file and a PNG named in
// UTF-8 attached), as the only item of C:\MAIL\BOX.TXT, loaded in its decoded view.
struct PartSaver : ScreenApp {
  PartSaver() {
    const std::string dir = base.dir.path();
    EXPECT_EQ(std::system(("python3 " + kScript + " make " + dir + " >/dev/null && python3 " + kScript +
                           " read " + dir + " " + dir + "/mixed_attachment.eml").c_str()),
              0);
    message = base.dir.Read("mixed_attachment.eml");
    base.dir.Write("MAIL/BOX.TXT", message);
    app.s.SourceFile = "C:\\MAIL\\BOX.TXT";
    app.s.CurrentPath = "C:\\MAIL\\";
    app.s.ReadingMode = Mode::MailNews;
    app.s.LfOnly = 1;
    SetItems(app, 1, 1);
    app.items.start[1] = 1;
    view = mime::DecodeMessage(message);
    std::vector<std::string> lines;
    std::stringstream ss(view.text);
    for (std::string l; std::getline(ss, l);) lines.push_back(l);
    LoadGivenLines(app, lines);
    app.loaded.src_name = "C:\\MAIL\\BOX.TXT";
    app.loaded.decoded = true;
  }
  // The display line that names part n.
  int LineOfPart(int n) const {
    std::stringstream ss(view.text);
    int k = 0;
    for (std::string l; std::getline(ss, l);) {
      ++k;
      if (mime::PartNumberOfLine(l) == n) return k;
    }
    return 0;
  }
  // Keys that put the cursor on display line `line` (the top line 0).
  static std::string CursorTo(int line) {
    std::string keys;
    for (int i = 1; i < line; ++i) keys += "<End>";
    return keys;
  }
  bool View(const std::string& keys) {
    con.Type(keys);
    return Run([&] { ViewItem(app); });
  }
  std::string Python(int part) const { return base.dir.Read("mixed_attachment.eml." + std::to_string(part) + ".bin"); }

  std::string message;
  mime::DecodedView view;
};

TEST(SavePart, OwnNameOrOneTypedGivesPythonsBytes) {
  struct {
    const char* what;
    int part;
    std::string typed;  // keys at the name question
    std::string file;   // as saved, "" when nothing is
  } cases[] = {
      {"its own name", 2, "<Enter>", "MAIL/bericht.pdf"},
      {"a text part", 3, "<Enter>", "MAIL/notiz.txt"},
      {"another name", 2, "<End>" + std::string(20, '\b') + "OTHER.PDF<Enter>", "MAIL/OTHER.PDF"},
      {"cancelled", 4, "<Home><C-BS><C-BS><C-BS><C-BS><C-BS><C-BS><C-BS><C-BS><C-BS><C-BS>*<Enter>", ""},
  };
  for (const auto& c : cases) {
    PartSaver t;
    t.app.s.LocalDecodeOutput = 1;
    const int line = t.LineOfPart(c.part);
    ASSERT_GT(line, 0) << c.what;
    ASSERT_TRUE(t.View(t.CursorTo(line) + "<C-F8>" + c.typed + (c.file.empty() ? "" : "<Esc>") + "<Esc>"))
        << c.what << "\n" << t.last_screen;
    if (c.file.empty()) {
      int files = 0;
      for (const auto& e : std::filesystem::directory_iterator(t.base.dir.path() + "/MAIL")) files += e.is_regular_file();
      EXPECT_EQ(files, 1) << c.what;  // the folder only
      continue;
    }
    ASSERT_TRUE(t.base.dir.Exists(c.file)) << c.what << "\n" << t.LastShot().Trimmed(25);
    EXPECT_TRUE(t.base.dir.Read(c.file) == t.Python(c.part)) << c.what;
    EXPECT_EQ(t.app.view.output_file, "C:\\" + std::string(c.file.substr(0, 4)) + "\\" + c.file.substr(5)) << c.what;
    EXPECT_EQ(t.app.view.block_start, 0) << c.what;  // no marks were needed, none were set
  }
}

TEST(SavePart, OffAPartLineOrInTheSourceViewCtrlF8AsksForMarks) {
  for (bool decoded : {true, false}) {
    PartSaver t;
    t.app.loaded.decoded = decoded;
    const int line = decoded ? 1 : t.LineOfPart(2);
    ASSERT_TRUE(t.View(t.CursorTo(line) + "<C-F8><Esc><Esc>"));
    bool asked = false;
    for (const Shot& s : t.con.shots) asked |= s.Trimmed(25).find("At least START LINE for DECODING") != std::string::npos;
    EXPECT_TRUE(asked) << decoded;
  }
}

TEST(SavePart, TheNameOfAPartNeverLeavesTheFolder) {
  struct {
    std::string filename, saved;
  } cases[] = {{"../../etc/passwd", "passwd"}, {"C:\\DOS\\X.EXE", "X.EXE"}, {"..", "PART2.BIN"},
               {"Gr\xC3\xBC\xC3\x9F" "e.png", "Gr\x81\xE1" "e.png"}, {"a\x01" "b", "a_b"}, {"", "PART2.BIN"}};
  for (const auto& c : cases) {
    mime::Part p;
    p.number = 2;
    p.filename = c.filename;
    EXPECT_EQ(PartFileName(p), c.saved) << c.filename;
  }
}

}  // namespace
}  // namespace kv::test
