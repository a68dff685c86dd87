#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "common/keys.h"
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

TEST(KeyTables, AllFortyNineSlotsInEveryBlock) {
  auto ext = [](int scan) { return std::string(1, '\0') + char(scan); };
  struct Slot {
    int slot;
    std::string code;
    std::string name;
  };
  std::vector<Slot> slots;
  for (int n = 1; n <= 10; ++n) {
    slots.push_back({n, ext(58 + n), "F" + std::to_string(n)});
    slots.push_back({10 + n, ext(93 + n), "^F" + std::to_string(n)});
  }
  const Slot rest[] = {
      {21, ext(72), "\x18"},       {22, ext(80), "\x19"},       {23, ext(75), "\x11--"},
      {24, ext(77), "--\x10"},     {25, ext(73), "PgUp"},       {26, ext(81), "PgDn"},
      {27, ext(71), "HOME"},       {28, ext(79), "END"},        {29, " ", "SP"},
      {30, "\x08", "BS"},          {31, "\x0d", "ENTER"},       {32, "\x1b", "ESC"},
      {33, ext(83), "DEL"},        {34, ext(82), "INS"},        {35, "\x09", "TAB"},
      {36, ext(115), "^\x11--"},   {37, ext(116), "^--\x10"},   {38, ext(132), "^PgUp"},
      {39, ext(118), "^PgDn"},     {40, ext(119), "^HOME"},     {41, ext(117), "^END"},
      {42, "\x7f", "^BS"},         {43, "\x0a", "^ENTER"},      {44, "<", "<"},
      {45, ">", ">"},              {46, "*", "*"},              {47, "+", "+"},
      {48, "-", "-"},              {49, ".", "."},
  };
  slots.insert(slots.end(), std::begin(rest), std::end(rest));
  ASSERT_EQ(slots.size(), 49u);
  test::TestApp t;
  const KeyTables& k = t.app.keys;
  for (const auto& sl : slots) {
    SCOPED_TRACE(sl.slot);
    std::string padded = sl.name + std::string(6 - sl.name.size(), ' ');
    EXPECT_EQ(k.std_name[size_t(sl.slot)], padded);
    EXPECT_EQ(k.std_code[size_t(sl.slot)], sl.code);
    for (int base : {0, 50, 100, 150}) {
      EXPECT_EQ(k.labels[size_t(base + sl.slot)], padded);
      EXPECT_EQ(k.codes[size_t(base + sl.slot)], sl.code);
      EXPECT_EQ(Label(t.app, base + sl.slot), sl.name);
    }
  }
}

TEST(KeyTables, HotkeyLineColumnsAndRounding) {
  test::TestApp t;
  // Lines are trimmed first, then counted: index from characters 1-3 (rounded),
  // description 6-25, label from 27 with its leading blanks kept.
  // index (3) + 2 blanks + description (20) + 1 blank + label
  auto line = [](const std::string& idx, std::string desc, const std::string& label) {
    desc.resize(20, ' ');
    return idx + "  " + desc + " " + label + "\r\n";
  };
  t.dir.Write("K.KVL", "   " + line("007", "seven description", "^F1") +  // trimmed first
                           line("2.6", "rounded up to 3", "F9") +
                           line("010", "description ten", "  ab") + "011  short\r\n\t\r\n" +
                           "; " + line("012", "a comment line", "F1"));
  t.app.s.HotkeysFile = "K.KVL";
  SetUpKeyTables(t.app);
  const KeyTables& k = t.app.keys;
  ASSERT_TRUE(k.HotkeysLoaded);
  EXPECT_EQ(k.labels[7], "^F1   ");
  EXPECT_EQ(k.descriptions[7], "seven description   ");
  EXPECT_EQ(k.codes[7], key::CtrlF(1));  // the name of slot 11: rebinds
  EXPECT_EQ(k.labels[3], "F9    ");
  EXPECT_EQ(k.labels[10], "  ab  ");
  EXPECT_EQ(k.descriptions[10], "description ten     ");
  EXPECT_EQ(k.codes[10], key::F(10));    // no standard name: only shown
  EXPECT_EQ(k.labels[11], "      ");
  EXPECT_EQ(k.labels[12], "^F2   ");  // the comment line changed nothing
}

TEST(KeyTables, HotkeysFileWithLineFeedsOnlyOrCtrlZ) {
  // Written with a Linux editor: lines end with LF alone. A ^Z ends the text.
  test::TestApp t;
  t.dir.Write("K.KVL", HotkeyLine(3, "F5") + "\n" + HotkeyLine(54, "F9") + "\n\x1a" +
                           HotkeyLine(5, "F1") + "\n");
  t.app.s.HotkeysFile = "K.KVL";
  SetUpKeyTables(t.app);
  const KeyTables& k = t.app.keys;
  ASSERT_TRUE(k.HotkeysLoaded);
  EXPECT_EQ(Label(t.app, 3), "F5");
  EXPECT_EQ(Label(t.app, 54), "F9");
  EXPECT_EQ(TranslateKey(k, kBrowserBlock, key::F(5)), key::F(3));
  EXPECT_EQ(Label(t.app, 5), "F5");
}

TEST(KeyTables, TranslationFindsTheFirstSlotWithTheKey) {
  test::TestApp t;
  // The viewer's slot 2 relabelled "ESC": ESC performs F2 there, and only there.
  t.dir.Write("K.KVL", "052  quit viewer          ESC\r\n");  // label at column 27
  t.app.s.HotkeysFile = "K.KVL";
  SetUpKeyTables(t.app);
  const KeyTables& k = t.app.keys;
  EXPECT_EQ(TranslateKey(k, kViewerBlock, key::kEsc), key::F(2));
  EXPECT_EQ(TranslateKey(k, kViewerBlock, key::F(2)), key::F(2));
  EXPECT_EQ(TranslateKey(k, kBrowserBlock, key::kEsc), key::kEsc);
  EXPECT_EQ(TranslateKey(k, kIndexListBlock, key::kEsc), key::kEsc);
  EXPECT_EQ(TranslateKey(k, kViewerBlock, "q"), "q");  // in no slot: as it is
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
