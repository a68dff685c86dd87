// The rows of the screen in use: what a terminal must show (the status row among
// them), as opposed to the rows the screen could hold.
#include <gtest/gtest.h>

#include "platform/script_console.h"

namespace kv {
namespace {

TEST(ConsoleUsedRows, LowestRowWrittenSinceTheLastClear) {
  ScriptConsole con(40);
  EXPECT_EQ(con.UsedRows(), 0);
  con.Clear();
  EXPECT_EQ(con.UsedRows(), 0);  // blanks of the clear only
  con.Locate(3, 1);
  con.Write("x");
  EXPECT_EQ(con.UsedRows(), 3);
  con.Locate(25, 1);
  con.BlankRow();  // the status row of a 25-row screen
  EXPECT_EQ(con.UsedRows(), 25);
  con.Locate(30, 1);
  con.Write("");  // nothing written
  con.Locate(10, 81 - 2);
  con.Write("abc");  // cut at column 80, still on row 10
  EXPECT_EQ(con.UsedRows(), 25);
  con.Resize(20);
  EXPECT_EQ(con.UsedRows(), 20);
  con.Clear();
  EXPECT_EQ(con.UsedRows(), 0);
  con.Locate(20, 1);
  con.WriteLine("last");  // scrolls: the whole screen holds text
  EXPECT_EQ(con.UsedRows(), 20);
}

TEST(ConsoleLineInput, ATextLongerThanTheRowScrollsAndComesBackWhole) {
  ScriptConsole con(25);
  const std::string prompt = "Other [d:][\\path\\][filename] to look up: ";
  const std::string path = "C:\\HOME\\READER\\MAIL\\ARCHIVES\\Y2001\\FOLDERS\\PYTHON.MBX";
  con.Locate(25, 2);
  con.Type(path + "<Enter>");
  EXPECT_EQ(con.LineInput(prompt), path);
  // The row shows the prompt and the end of the text, up to column 79 (the cursor's
  // column 80 stays free for the next character).
  const size_t room = 80 - 1 - prompt.size();
  EXPECT_EQ(con.RowText(25), " " + prompt + path.substr(path.size() - (room - 1)) + " ");
  // Home shows the start again; editing there keeps the rest.
  con.Locate(25, 2);
  con.Type(path + "<Home>X<End>Y<Enter>");
  EXPECT_EQ(con.LineInput(prompt), "X" + path + "Y");
  // A text that fits is taken and shown as before.
  con.Locate(25, 2);
  con.Type("SHORT.TXT<Enter>");
  EXPECT_EQ(con.LineInput(prompt), "SHORT.TXT");
  EXPECT_EQ(con.RowTextTrimmed(25), " " + prompt + "SHORT.TXT");
}

}  // namespace
}  // namespace kv
