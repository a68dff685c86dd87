// The "Append to: " dialog as the viewer's F4 opens it: the proposed target, the buffer
// list stepped with TAB or shown in the list window, "+", a new name, the name editor,
// reply mode, and the dialog serving join and extract.
#include <gtest/gtest.h>

#include "output_fixture.h"
#include "upkeep/upkeep.h"
#include "viewer/viewer.h"

namespace kv::test {
namespace {

const std::string kHint = "[ENTER] [TAB] [<--] [SP] [+][F4][ESC]";

std::string DialogRow(const std::string& target) { return Padded(" Append to: " + target, 42) + kHint; }

// The viewer on a short text item in C:\MAIL\; nothing is copied unless a test says so.
struct Dialog : ScreenApp {
  Dialog() {
    base.dir.MakeDir("MAIL");
    app.s.SourceFile = "C:\\MAIL\\NOTES.TXT";
    app.s.CurrentPath = "C:\\MAIL\\";
    app.s.ReadingMode = Mode::TextHtml;
    SetItems(app, 1, 1);
    LoadLines(app, 5);
  }
  void List(const std::string& bytes) { base.dir.Write("MAIL/KEEPLIST.KVL", bytes); }
  std::string ListText() const { return base.dir.Read("MAIL/KEEPLIST.KVL"); }
  // F4, the keys, then the viewer is left with ESC.
  bool Copy(const std::string& keys) {
    con.Type("<F4>" + keys + "<Esc>");
    return Run([&] { ViewItem(app); });
  }
  std::string StatusAt(size_t k) const { return ShotAt(k).Trimmed(app.s.ScreenRows); }
};

TEST(BufferDialog, ProposedTarget) {
  struct Case {
    const char* list;  // nullptr: no buffer list
    const char* proposed;
  } cases[] = {
      {nullptr, "C:\\MAIL\\MAILFILE.###"},
      {"\r\n   \r\nC:\\T\\ONE.BUF\r\nC:\\T\\TWO.BUF\r\n", "C:\\T\\ONE.BUF"},
      {"\n\n  D:\\LF.BUF  \n", "D:\\LF.BUF"},
      {"\r\n\r\n", "C:\\MAIL\\MAILFILE.###"},
  };
  for (const Case& c : cases) {
    Dialog d;
    if (c.list) d.List(c.list);
    ASSERT_TRUE(d.Copy("<Esc>"));
    EXPECT_EQ(d.StatusAt(1), DialogRow(c.proposed)) << (c.list ? c.list : "none");
    EXPECT_EQ(d.app.view.output_file, c.proposed);
  }
}

TEST(BufferDialog, TabStepsThroughEveryLineAndWraps) {
  Dialog d;
  d.List("C:\\T\\A.BUF\r\n\r\nC:\\T\\C.BUF\r\n");
  d.app.view.output_file = "C:\\T\\OLD.BUF";
  ASSERT_TRUE(d.Copy("<Tab>xyz<Esc><Esc>"));
  const std::string next = "next:[any key] select:[ENTER]";
  EXPECT_EQ(d.StatusAt(2), Padded(" C:\\T\\A.BUF ", 42) + next);
  EXPECT_EQ(d.StatusAt(3), Padded("", 42) + next);  // the empty line is shown too
  EXPECT_EQ(d.StatusAt(4), Padded(" C:\\T\\C.BUF ", 42) + next);
  EXPECT_EQ(d.StatusAt(5), Padded(" C:\\T\\A.BUF ", 42) + next);
  // ESC keeps the target there was.
  EXPECT_EQ(d.StatusAt(6), DialogRow("C:\\T\\OLD.BUF"));

  Dialog e;
  e.List("C:\\T\\A.BUF\r\nC:\\T\\B.BUF\r\n");
  ASSERT_TRUE(e.Copy("<Tab>x<Enter><Esc>"));
  EXPECT_EQ(e.app.view.output_file, "C:\\T\\B.BUF");
}

TEST(BufferDialog, ALongTargetShowsItsEndAndLeavesTheKeysWhole) {
  Dialog d;
  const std::string name = "C:\\HOME\\READER\\ARCHIVES\\Y2001\\MAILFILE.###";
  d.List(name + "\r\n");
  ASSERT_TRUE(d.Copy("<Tab><Esc><Esc>"));
  EXPECT_EQ(d.StatusAt(1), DialogRow("...RCHIVES\\Y2001\\MAILFILE.###"));
  EXPECT_EQ(d.StatusAt(2), Padded(" ...ME\\READER\\ARCHIVES\\Y2001\\MAILFILE.### ", 42) +
                               "next:[any key] select:[ENTER]");
  EXPECT_EQ(d.app.view.output_file, name);  // only the display is shortened
}

TEST(BufferDialog, PlusAppendsTheTargetEachTime) {
  Dialog d;
  ASSERT_TRUE(d.Copy("++<Esc>"));
  EXPECT_EQ(d.ListText(), "C:\\MAIL\\MAILFILE.###\r\nC:\\MAIL\\MAILFILE.###\r\n");
  EXPECT_EQ(d.Tones(), (Tones{kAttentionBeep, kAttentionBeep}));
  // A list whose last line has no line end keeps that line whole.
  Dialog e;
  e.List("C:\\T\\HAND.BUF");
  e.app.view.output_file = "C:\\T\\NEW.BUF";
  ASSERT_TRUE(e.Copy("+<Esc>"));
  EXPECT_EQ(e.ListText(), "C:\\T\\HAND.BUF\r\nC:\\T\\NEW.BUF\r\n");
}

TEST(BufferDialog, NewName) {
  struct Case {
    const char* typed;
    const char* target;
  } cases[] = {
      {"KEEP.BUF", "C:\\MAIL\\KEEP.BUF"},   // after CurrentPath
      {"C:\\X\\K.BUF", "C:\\X\\K.BUF"},     // as typed
      {"D:K.BUF", "D:K.BUF"},
      {"c:/tmp/k.buf", "c:\\tmp\\k.buf"},   // "/" is a separator too
      {"<Esc>", "C:\\MAIL\\MAILFILE.###"},  // no answer keeps the target
  };
  for (const Case& c : cases) {
    Dialog d;
    ASSERT_TRUE(d.Copy(std::string("<Space>") + c.typed + (c.typed[0] == '<' ? "" : "<Enter>") +
                       "<Esc>"))
        << c.typed;
    EXPECT_EQ(d.StatusAt(2), " New [d:\\path\\]Filename for copy:") << c.typed;
    EXPECT_EQ(d.app.view.output_file, c.target) << c.typed;
  }
}

TEST(BufferDialog, EnterRefusesADirectoryOrAnEmptyName) {
  for (const char* typed : {"C:\\MAIL\\SUB\\", "D:"}) {
    Dialog d;
    ASSERT_TRUE(d.Copy(std::string("<Space>") + typed + "<Enter><Enter>x<Esc>")) << typed;
    const size_t at = 2 + std::string(typed).size() + 2;
    EXPECT_EQ(d.StatusAt(at), " No valid target File/Path (or printer not ready) !  [press a key]");
    EXPECT_EQ(d.StatusAt(at + 1), DialogRow(typed));
    EXPECT_EQ(d.Tones(), (Tones{kErrorBeep}));
  }
}

TEST(BufferDialog, OtherKeysBeep) {
  Dialog d;
  ASSERT_TRUE(d.Copy("x<Down><Esc>"));
  EXPECT_EQ(d.Tones(), (Tones{kErrorBeep, kErrorBeep}));
}

TEST(BufferDialog, NameEditor) {
  Dialog d;
  d.app.view.output_file = "C:\\M\\AB.BUF";
  // "*" and "?" are not taken, "a" becomes "A"; Left, Backspace and Del edit.
  ASSERT_TRUE(d.Copy("<BS>*?a<Left><Left><BS><Del><Enter><Esc>"));
  const Shot& start = d.ShotAt(2);
  EXPECT_EQ(start.Trimmed(25), Padded(" Edit: C:\\M\\AB.BUF", 53) + "[overtype] [ENTER] [ESC]");
  EXPECT_EQ(start.cursor_col, 8 + 11);
  EXPECT_EQ(d.ShotAt(4).Trimmed(25).substr(0, 18), " Edit: C:\\M\\AB.BUF");
  EXPECT_EQ(d.ShotAt(5).Trimmed(25).substr(0, 19), " Edit: C:\\M\\AB.BUFA");
  EXPECT_EQ(d.ShotAt(7).cursor_col, 8 + 10);
  EXPECT_EQ(d.app.view.output_file, "C:\\M\\AB.BA");
  EXPECT_TRUE(d.Tones().empty());

  Dialog e;
  e.app.view.output_file = "C:\\M\\AB.BUF";
  ASSERT_TRUE(e.Copy("<BS><BS><BS>q<Esc><Esc>"));  // ESC gives the name back
  EXPECT_EQ(e.app.view.output_file, "C:\\M\\AB.BUF");

  // Typing stops with the cursor at column 53.
  Dialog f;
  f.app.view.output_file = "C:\\" + std::string(41, 'N');  // 44 characters
  ASSERT_TRUE(f.Copy("<BS>xyz<Enter><Esc>"));
  EXPECT_EQ(f.app.view.output_file, "C:\\" + std::string(41, 'N') + "X");
}

TEST(BufferDialog, AnEmptyListCountsAsMissing) {
  for (const char* list : {"", "\r\n\r\n"}) {
    Dialog d;
    d.List(list);
    d.base.dir.Write("MAIL/X.BUF", "x");
    // TAB finds no target: the error beep. The next TAB opens the window on the
    // directory (KEEPLIST.KVL, X.BUF); Down and ENTER take X.BUF.
    ASSERT_TRUE(d.Copy("<Tab><Tab><Down><Enter><Esc>"));
    EXPECT_EQ(d.Tones(), (Tones{kErrorBeep}));
    EXPECT_EQ(d.ShotAt(3).Trimmed(7), Padded("", 14) + "C:\\MAIL\\KEEPLIST.KVL");
    EXPECT_EQ(d.app.view.output_file, "C:\\MAIL\\X.BUF");
    EXPECT_FALSE(d.app.view.buffer_list_missing);
  }
}

TEST(BufferDialog, F4ShowsTheBufferListInTheWindow) {
  Dialog d;
  d.List("C:\\T\\ONE.BUF\r\n\r\nC:\\T\\TWO.BUF\r\n");
  // ESC in buffer mode takes the cursor line, whether or not the file exists.
  ASSERT_TRUE(d.Copy("<F4><Down><Esc><Esc>"));
  const Shot& w = d.ShotAt(2);
  EXPECT_EQ(w.Trimmed(6), Padded("", 14) + "[*]:Load Buffer          [ESC]:Quit");
  EXPECT_EQ(w.Trimmed(7), Padded("", 14) + "C:\\T\\ONE.BUF");
  EXPECT_EQ(w.Trimmed(8), Padded("", 14) + "C:\\T\\TWO.BUF");
  EXPECT_EQ(w.Trimmed(22), Padded("", 14) + "[PgUp/Dn]:Scroll \x19/\x18 [ENTER]:Select");
  EXPECT_EQ(d.app.view.output_file, "C:\\T\\TWO.BUF");
  EXPECT_FALSE(d.app.view.buffer_window_wanted);

  // Without a list F4 sets the missing-list flag; F4 again opens the directory view.
  Dialog e;
  e.base.dir.Write("MAIL/Y.BUF", "y");
  ASSERT_TRUE(e.Copy("<F4><F4><Enter><Esc>"));
  EXPECT_EQ(e.Tones(), (Tones{kErrorBeep}));
  EXPECT_EQ(e.app.view.output_file, "C:\\MAIL\\Y.BUF");
}

TEST(BufferDialog, CtrlF4TurnsReplyModeOnAndAsksHowToAppend) {
  Dialog d;
  d.app.view.output_file = "C:\\REPLIES\\Mail.$1";
  ASSERT_TRUE(d.Copy("<C-F4><Space><Esc>"));
  EXPECT_EQ(d.StatusAt(2),
            " Appd.to:LIES\\Mail.$1 - Reply FORMATTED:[ENTER] - NOT form'd:[SPACE] - or back");
  EXPECT_EQ(d.StatusAt(3), DialogRow("C:\\REPLIES\\Mail.$1"));  // SPACE: the dialog again
  EXPECT_FALSE(d.app.view.reply_mode);

  // Any other key at the question goes back to the viewer with the block kept.
  Dialog e;
  e.app.view.reply_mode = true;
  e.con.Type("<F1><F4>x<Esc>");
  ASSERT_TRUE(e.Run([&] { ViewItem(e.app); }));
  EXPECT_EQ(e.StatusAt(3).substr(0, 6), " Msg.#");
  EXPECT_EQ(e.ShotAt(3).col1_colors[1], kPrompt);
}

TEST(BufferDialog, ReplyModeEnterAppendsQuotedLines) {
  Dialog d;
  d.app.view.reply_mode = true;
  d.app.view.output_file = "C:\\MAIL\\Mail.$1";
  d.base.dir.Write("MAIL/Mail.$1", "to@example.org\r\nRe: x\r\n\r\n");
  d.con.Type("<End><F1><F4><Enter><Esc>");
  ASSERT_TRUE(d.Run([&] { ViewItem(d.app); }));
  EXPECT_EQ(d.base.dir.Read("MAIL/Mail.$1"), "to@example.org\r\nRe: x\r\n\r\n> line 2\r\n");
  EXPECT_EQ(d.LastShot().col1_colors[2], kText);  // the block is used up
}

TEST(BufferDialog, EscapeClearsTheBlock) {
  Dialog d;
  d.con.Type("<F1><F4><Esc><Esc>");
  ASSERT_TRUE(d.Run([&] { ViewItem(d.app); }));
  EXPECT_EQ(d.ShotAt(1).col1_colors[1], kPrompt);
  EXPECT_EQ(d.ShotAt(3).col1_colors[1], kText);
  EXPECT_FALSE(d.app.view.block_marked);
}

// Join (F6) and extract (Ctrl+F6) in the index list choose their target here.
struct JoinTarget : ScreenApp {
  JoinTarget() { SetUpFolder(*this, 4); }
  bool List(const std::string& keys) {
    con.Type(keys);
    return Run([&] { ShowIndexList(app); });
  }
};

TEST(JoinTargetDialog, EscapeCancelsTheJoin) {
  JoinTarget j;
  ASSERT_TRUE(j.List("<F6>y<Esc><Esc>"));
  EXPECT_EQ(j.ShotAt(2).Trimmed(25), DialogRow("C:\\MAIL\\MAILFILE.###"));
  EXPECT_EQ(j.app.s.PendingAction, 0);
  EXPECT_FALSE(j.base.dir.Exists("MAIL/MAILFILE.###"));
}

TEST(JoinTargetDialog, TheTargetIsTestedAndLeftAsTheOutputFile) {
  JoinTarget j;
  ASSERT_TRUE(j.List("<C-F6>y<Space>SAVED.TXT<Enter><Enter>"));
  EXPECT_EQ(j.app.s.PendingAction, 8);
  EXPECT_EQ(j.app.view.output_file, "C:\\MAIL\\SAVED.TXT");
  EXPECT_TRUE(j.con.StatusShown(" ... Appending mail to: C:\\MAIL\\SAVED.TXT"));
  EXPECT_TRUE(j.base.dir.Exists("MAIL/SAVED.TXT"));  // opened for appending, closed again
  EXPECT_EQ(j.base.dir.Read("MAIL/SAVED.TXT"), "");
}

TEST(JoinTargetDialog, TheFolderItselfIsNoTarget) {
  JoinTarget j;
  const std::string folder = j.base.dir.Read("MAIL/BOX.TXT");
  ASSERT_TRUE(j.List("<F6>y<Space>box.txt<Enter><Enter><Enter><Esc><Esc>"));
  bool refused = false;
  for (const Shot& s : j.con.shots)
    refused = refused ||
              s.Trimmed(25) == " Target is this folder or its index file: choose another  [any key]";
  EXPECT_TRUE(refused);
  EXPECT_EQ(j.app.s.PendingAction, 0);
  EXPECT_EQ(j.base.dir.Read("MAIL/BOX.TXT"), folder);
}

}  // namespace
}  // namespace kv::test
