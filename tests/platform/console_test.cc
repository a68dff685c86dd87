// The rows of the screen in use: what a terminal must show (the status row among
// them), as opposed to the rows the screen could hold.
#include <gtest/gtest.h>

#include "platform/script_console.h"
#include "platform/unicode.h"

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

// A search string typed on a UTF-8 terminal: characters outside code page 437 come
// as UTF-8 keys, are edited as whole characters and shown in their screen columns.
TEST(ConsoleTextInput, Utf8KeysEditedByCharacter) {
  ScriptConsole con(25);
  const std::string privet = "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82";  // Привет
  const std::string nihongo = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e";               // 日本語
  struct {
    const char* name;
    std::string keys, text;
    int cursor;  // the column after Enter: the text's end
  } cases[] = {
      {"Cyrillic", "<u:" + privet + ">", privet, 10 + 6},
      {"wide characters take two columns", "<u:" + nihongo + ">", nihongo, 10 + 6},
      {"Backspace takes one wide character", "<u:" + nihongo + "><BS>", nihongo.substr(0, 6), 10 + 4},
      {"Left and Right step over whole characters",
       "<u:" + privet + "><Left><Left><BS><Right>x", privet.substr(0, 6) + "\xd0\xb5x\xd1\x82", 10 + 6},
      {"Del at a wide character", "<u:" + nihongo + "><Home><Right><Del>",
       nihongo.substr(0, 3) + nihongo.substr(6), 10 + 4},
      {"code page 437 keys enter as their characters", "<u:M\xc3\xbcnchen \xe2\x82\xac>",
       "M\xc3\xbcnchen \xe2\x82\xac", 10 + 9},
      {"a paste of several characters in one key", "", privet, 10 + 6},
  };
  for (const auto& c : cases) {
    con.Clear();
    con.Locate(25, 2);
    if (c.keys.empty()) con.Push(privet); else con.Type(c.keys);
    con.Type("<Enter>");
    EXPECT_EQ(con.TextInput("Search: "), c.text) << c.name;
    EXPECT_EQ(con.RowUtf8Trimmed(25), " Search: " + c.text) << c.name;
    EXPECT_EQ(con.Col(), c.cursor) << c.name;
  }
  // ESC gives nothing, and keys outside code page 437 are no longer wanted.
  con.Clear();
  con.Locate(25, 2);
  con.Type("<u:" + nihongo + "><Left><Esc>");
  EXPECT_EQ(con.TextInput("Search: "), "");
  EXPECT_FALSE(con.TextKeysWanted());

  // A text wider than the row scrolls by whole characters and comes back whole.
  std::string wide;
  for (int i = 0; i < 40; ++i) wide += nihongo;  // 240 columns
  con.Clear();
  con.Locate(25, 2);
  con.Type("<u:" + wide + "><Enter>");
  EXPECT_EQ(con.TextInput("Search: "), wide);
  EXPECT_EQ(con.RowUtf8(25), " Search: " + wide.substr(wide.size() - 3 * 35) + " ");
}

// Prompts for paths and names take code page 437 bytes only, as they always did: a key
// outside it is ignored there, while ü stays its byte.
TEST(ConsoleLineInput, KeysOutsideCodePage437AreIgnored) {
  ScriptConsole con(25);
  con.Locate(25, 2);
  con.Type("A<u:\xd0\x96\xe2\x82\xac\xc3\xbc>B<Enter>");
  EXPECT_EQ(con.LineInput("Name: "), "A\x81" "B");
  EXPECT_EQ(con.RowTextTrimmed(25), " Name: A\x81" "B");
}

}  // namespace
}  // namespace kv
