#include <gtest/gtest.h>

#include "frame/keys.h"
#include "platform/console.h"
#include "support/test_app.h"

namespace kv {
namespace {

std::string HotkeyLine(int index, const std::string& label) {
  char num[8];
  std::snprintf(num, sizeof num, "%03d", index);
  std::string line = std::string(num) + "  ";
  line += "description here    ";  // columns 6-25
  line += " ";                      // column 26
  return line + label;
}

TEST(KeyTables, StandardNamesAndKeysActAsThemselves) {
  test::TestApp t;
  const KeyTables& k = t.app.keys;
  EXPECT_EQ(k.labels[3], "F3    ");
  EXPECT_EQ(k.labels[50 + 21], "\x18     ");
  EXPECT_EQ(k.labels[100 + 23], "\x11--   ");
  EXPECT_EQ(k.labels[150 + 43], "^ENTER");
  EXPECT_EQ(Label(t.app, 50 + 38), "^PgUp");
  EXPECT_EQ(k.codes[100 + 39], key::kCtrlPgDn);
  EXPECT_EQ(k.codes[42], key::kCtrlBackspace);
  EXPECT_FALSE(k.HotkeysLoaded);
  EXPECT_EQ(TranslateKey(k, 0, key::F(5)), key::F(5));
}

TEST(KeyTables, HotkeysRelabelAndRebind) {
  test::TestApp t;
  t.dir.Write("KEYS.KVL", "; my keys\r\n\r\n" + HotkeyLine(3, "F5") + "\r\n" +
                              HotkeyLine(54, "f9") + "\r\n" + HotkeyLine(105, "LONGLABEL") +
                              "\r\n");
  t.app.s.HotkeysFile = "keys.kvl";
  SetUpKeyTables(t.app);
  const KeyTables& k = t.app.keys;
  ASSERT_TRUE(k.HotkeysLoaded);
  EXPECT_EQ(t.app.s.HotkeysFile, "keys.kvl");  // found in the current directory
  // Slot 3 of the browser relabelled F5: F5 now performs slot 3 there ...
  EXPECT_EQ(Label(t.app, 3), "F5");
  EXPECT_EQ(TranslateKey(k, 0, key::F(5)), key::F(3));
  // ... F3 is no longer found in the block and still performs slot 3 ...
  EXPECT_EQ(TranslateKey(k, 0, key::F(3)), key::F(3));
  // ... and only the browser's block changed.
  EXPECT_EQ(TranslateKey(k, 50, key::F(5)), key::F(5));
  // Another case than the standard name is shown as written and rebinds nothing.
  EXPECT_EQ(Label(t.app, 54), "f9");
  EXPECT_EQ(k.codes[54], key::F(4));
  // Labels are cut to six characters.
  EXPECT_EQ(k.labels[105], "LONGLA");
  EXPECT_EQ(k.descriptions[3], "description here    ");
}

TEST(KeyTables, GarbageHotkeysFileNeverCrashes) {
  test::TestApp t;
  std::string bad = "garbage line\r\n000 zero index\r\n200 out of range xxxxxxxxxxxxxxx F1\r\n"
                    "-5 negative\r\n12\r\n\x01\x02\xff\xfe binary\r\n" +
                    std::string(5000, 'x') + "\r\n" + HotkeyLine(199, "F1") + "\r\n" +
                    std::string("007\0\0\0", 6) + "\r\n";
  t.dir.Write("HOT.KVL", bad);
  t.app.s.HotkeysFile = "HOT.KVL";
  SetUpKeyTables(t.app);
  const KeyTables& k = t.app.keys;
  EXPECT_TRUE(k.HotkeysLoaded);
  EXPECT_EQ(k.labels[199], "F1    ");
  EXPECT_EQ(k.codes[199], key::F(1));
  // "12" is index 12 with an empty label.
  EXPECT_EQ(k.labels[12], "      ");
  for (const auto& l : k.labels) EXPECT_LE(l.size(), 6u);
}

TEST(KeyTables, MissingHotkeysFileKeepsStandardTable) {
  test::TestApp t;
  t.app.s.HotkeysFile = "NOPE.KVL";
  SetUpKeyTables(t.app);
  EXPECT_FALSE(t.app.keys.HotkeysLoaded);
  EXPECT_EQ(t.app.s.HotkeysFile, "NOPE.KVL");
  EXPECT_EQ(Label(t.app, 3), "F3");
}

}  // namespace
}  // namespace kv
