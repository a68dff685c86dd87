// Edit (F5): which editor runs, with the file as one argument, and the "other file".
#include <gtest/gtest.h>

#include "output_fixture.h"
#include "viewer/viewer.h"

namespace kv::test {
namespace {

// An editor that records how many arguments it got and each one on its own line.
const char* const kRecorder = "printf '%s\\n' \"$#\" \"$@\" > \"$(dirname \"$0\")/../REC\"\n";

struct Editing : Reading {
  Editing() {
    Source("MAIL/BOX.TXT", Folder(2));
    app.fs.SetEnv("VISUAL", "");
    app.fs.SetEnv("EDITOR", "");
  }
  std::string Recorded() const { return Exists("REC") ? File("REC") : "(not run)"; }
};

// Which editor runs: `edit` when there is one, else $VISUAL, $EDITOR, or the setting.
struct EditorCase {
  const char* name;
  const char* edit_script;  // BIN/edit, or none
  const char* visual;
  const char* editor;
  const char* setting;
  const char* recorded_before_file;  // the argument count and the arguments before the file
};

class WhichEditor : public ::testing::TestWithParam<EditorCase> {};

TEST_P(WhichEditor, GetsTheFileAsOneArgument) {
  const EditorCase& c = GetParam();
  Editing e;
  Script(e.base.dir, "BIN/ed1", kRecorder);
  if (*c.edit_script) Script(e.base.dir, "BIN/edit", kRecorder);
  auto host = [&e](std::string v) {
    if (size_t at = v.find("@BIN@"); at != std::string::npos) v.replace(at, 5, e.HostPath("BIN"));
    return v;
  };
  e.app.fs.SetEnv("VISUAL", host(c.visual));
  e.app.fs.SetEnv("EDITOR", host(c.editor));
  e.app.s.EditorCommand = host(c.setting);
  e.app.view.output_file = "C:\\MAIL\\MAILFILE.###";
  ASSERT_TRUE(e.Read("<F5><Enter><Esc>"));
  EXPECT_EQ(e.StatusAt(1),
            Padded(" Edit file: ... C:\\MAIL\\MAILFILE.###", 36) + "  Ok:[ENTER] - other:[SPace] - Exit:[ESC]");
  EXPECT_EQ(e.Recorded(), std::string(c.recorded_before_file) + e.HostPath("MAIL/MAILFILE.###") + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Editors, WhichEditor,
    ::testing::Values(EditorCase{"EditOnPath", "yes", "@BIN@/ed1 -v", "", "edit", "1\n"},
                      EditorCase{"Visual", "", "@BIN@/ed1 -v", "@BIN@/ed1 -e", "edit", "2\n-v\n"},
                      EditorCase{"Editor", "", "", "ed1 -e", "EDIT", "2\n-e\n"},
                      EditorCase{"EmptySetting", "", "ed1", "", "", "1\n"},
                      EditorCase{"OwnSetting", "yes", "", "", "ed1 +1", "2\n+1\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Edit, OtherFileWithBlanksAndQuotesArrivesWhole) {
  Editing e;
  Script(e.base.dir, "BIN/edit", kRecorder);
  ASSERT_TRUE(e.Read("<F5><Space>my file's \"q\".txt<Enter><Esc>"));
  EXPECT_EQ(e.StatusAt(2), " Edit [d:\\path\\] FILEname :");
  // A bare name goes after CurrentPath and becomes the current output file.
  EXPECT_EQ(e.app.view.output_file, "C:\\MAIL\\my file's \"q\".txt");
  EXPECT_EQ(e.Recorded(), "1\n" + e.HostPath("MAIL/my file's \"q\".txt") + "\n");
}

TEST(Edit, NameWithDriveIsTakenAsTyped) {
  Editing e;
  Script(e.base.dir, "BIN/edit", kRecorder);
  e.base.dir.MakeDir("NOTES");
  ASSERT_TRUE(e.Read("<F5><Space>C:/notes/todo.txt<Enter><Esc>"));
  EXPECT_EQ(e.app.view.output_file, "C:\\notes\\todo.txt");
  EXPECT_EQ(e.Recorded(), "1\n" + e.HostPath("NOTES/todo.txt") + "\n");
}

TEST(Edit, TheSourceOrItsIndexIsNeverOpenedInTheEditor) {
  for (const char* name : {"box.txt", "BOX.T_X"}) {
    Editing e;
    Script(e.base.dir, "BIN/edit", kRecorder);
    e.app.view.output_file = "C:\\MAIL\\MAILFILE.###";
    ASSERT_TRUE(e.Read(std::string("<F5><Space>") + name + "<Enter><Enter><Esc><Esc>")) << name;
    EXPECT_GE(e.FirstStatus("Bad target File/Path;"), 0) << name;
    EXPECT_EQ(e.Recorded(), "(not run)") << name;
    EXPECT_EQ(e.app.view.output_file, "C:\\MAIL\\MAILFILE.###") << name;
  }
  // Nor when the current output file was set to it by hand.
  Editing e;
  Script(e.base.dir, "BIN/edit", kRecorder);
  e.app.view.output_file = "C:\\MAIL\\BOX.TXT";
  ASSERT_TRUE(e.Read("<F5><Enter><Enter><Esc>"));
  EXPECT_GE(e.FirstStatus("Bad target File/Path;"), 0);
  EXPECT_EQ(e.Recorded(), "(not run)");
}

TEST(Edit, EscapesAndEmptyAnswers) {
  Editing e;
  Script(e.base.dir, "BIN/edit", kRecorder);
  e.app.view.output_file = "C:\\MAIL\\MAILFILE.###";
  // ESC at the question; other keys ask again; an empty other name ends.
  ASSERT_TRUE(e.Read("<F5>x<Esc><F5><Space><Enter><Esc>"));
  EXPECT_EQ(e.StatusAt(2).substr(0, 16), " Edit file: ... ");
  EXPECT_EQ(e.Recorded(), "(not run)");
  EXPECT_EQ(e.app.view.output_file, "C:\\MAIL\\MAILFILE.###");
}

TEST(Edit, NoEditorFoundSaysSo) {
  Editing e;  // no edit, no $VISUAL or $EDITOR, no vi on the search path
  e.app.view.output_file = "C:\\MAIL\\MAILFILE.###";
  ASSERT_TRUE(e.Read("<F5><Enter><Enter><Esc>"));
  EXPECT_EQ(e.StatusAt(2), " Cannot run vi !  [any key]");
  EXPECT_EQ(e.Tones(), (Tones{kErrorBeep}));
}

TEST(Edit, LongItemWithABlockAsksFirst) {
  ScreenApp t;
  t.app.s.SourceFile = "C:\\X.TXT";
  t.app.s.ReadingMode = Mode::TextHtml;
  SetItems(t.app, 1, 1);
  LoadLines(t.app, 3);
  t.app.loaded.LongItem = true;
  t.app.view.output_file = "C:\\OUT.TXT";
  t.con.Type("<F1><F5>x<Esc>");
  ASSERT_TRUE(t.Run([&] { ViewItem(t.app); }));
  EXPECT_EQ(t.ShotAt(2).Trimmed(25),
            " LONG item, may have truncated lines, best to edit apart / continue:[ENTER]");
  // Any other key ends the command: the next key is read by the viewer again.
  EXPECT_EQ(t.ShotAt(3).Trimmed(25).substr(0, 6), " Msg.#");
}

}  // namespace
}  // namespace kv::test
