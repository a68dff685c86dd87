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

}  // namespace
}  // namespace kv
