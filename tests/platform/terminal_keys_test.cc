// Key decoding for real terminals: what xterm, urxvt, the Linux console and tmux
// send, and the curses codes ncurses turns them into.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "platform/terminal_keys.h"

namespace kv {
namespace {

std::string Nul(int scan) { return std::string(1, '\0') + char(scan); }

struct SeqCase {
  const char* seq;  // bytes after ESC
  std::string key;
};

// Every row of the table of terminal sequences, per terminal.
TEST(DecodeEscapeSequence, XtermVteKitty) {
  const SeqCase cases[] = {
      {"OP", Nul(59)}, {"OQ", Nul(60)}, {"OR", Nul(61)}, {"OS", Nul(62)},
      {"[15~", Nul(63)}, {"[17~", Nul(64)}, {"[18~", Nul(65)}, {"[19~", Nul(66)},
      {"[20~", Nul(67)}, {"[21~", Nul(68)},
      {"[1;5P", Nul(94)}, {"[1;5Q", Nul(95)}, {"[1;5R", Nul(96)}, {"[1;5S", Nul(97)},
      {"[15;5~", Nul(98)}, {"[17;5~", Nul(99)}, {"[18;5~", Nul(100)}, {"[19;5~", Nul(101)},
      {"[20;5~", Nul(102)}, {"[21;5~", Nul(103)},
      {"[A", Nul(72)}, {"[B", Nul(80)}, {"[C", Nul(77)}, {"[D", Nul(75)},
      {"OA", Nul(72)}, {"OB", Nul(80)}, {"OC", Nul(77)}, {"OD", Nul(75)},
      {"[H", Nul(71)}, {"[F", Nul(79)}, {"OH", Nul(71)}, {"OF", Nul(79)},
      {"[5~", Nul(73)}, {"[6~", Nul(81)}, {"[2~", Nul(82)}, {"[3~", Nul(83)},
      {"[1;5D", Nul(115)}, {"[1;5C", Nul(116)},
      {"[5;5~", Nul(132)}, {"[6;5~", Nul(118)},
      {"[1;5H", Nul(119)}, {"[1;5F", Nul(117)},
      {"[127;5u", "\x7f"},             // Ctrl+Backspace, kitty's protocol
      {"[27;5;13~", "\n"},             // Ctrl+Enter with modifyOtherKeys
      {"[13;5u", "\n"},                // Ctrl+Enter, kitty's protocol
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeEscapeSequence(c.seq), c.key) << c.seq;
}

TEST(DecodeEscapeSequence, Urxvt) {
  const SeqCase cases[] = {
      {"[11~", Nul(59)}, {"[12~", Nul(60)}, {"[13~", Nul(61)}, {"[14~", Nul(62)},
      {"[15~", Nul(63)}, {"[17~", Nul(64)}, {"[21~", Nul(68)},
      {"[11^", Nul(94)}, {"[12^", Nul(95)}, {"[13^", Nul(96)}, {"[14^", Nul(97)},
      {"[15^", Nul(98)}, {"[17^", Nul(99)}, {"[18^", Nul(100)}, {"[19^", Nul(101)},
      {"[20^", Nul(102)}, {"[21^", Nul(103)},
      {"[7~", Nul(71)}, {"[8~", Nul(79)},
      {"Od", Nul(115)}, {"Oc", Nul(116)},
      {"[5^", Nul(132)}, {"[6^", Nul(118)},
      {"[7^", Nul(119)}, {"[8^", Nul(117)},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeEscapeSequence(c.seq), c.key) << c.seq;
}

TEST(DecodeEscapeSequence, LinuxConsoleAndTmux) {
  const SeqCase cases[] = {
      {"[[A", Nul(59)}, {"[[B", Nul(60)}, {"[[C", Nul(61)}, {"[[D", Nul(62)}, {"[[E", Nul(63)},
      {"[1~", Nul(71)}, {"[4~", Nul(79)},  // Home and End on both
      {"[17~", Nul(64)}, {"[A", Nul(72)}, {"[5~", Nul(73)}, {"[3~", Nul(83)},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeEscapeSequence(c.seq), c.key) << c.seq;
}

TEST(DecodeEscapeSequence, LoneEscAndUnknownSequencesDropped) {
  EXPECT_EQ(DecodeEscapeSequence(""), key::kEsc);
  const char* dropped[] = {
      "x",          // Alt+x
      "[99~",       // no such key
      "[1;5X",      // unknown final byte
      "[?1;2c",     // a terminal's answer to a query
      "[>0;95;0c",  // the same, secondary
      "[1;7D",      // Ctrl+Alt+Left
      "[<0;10;5M",  // a mouse report
      "[",          // cut off
      "O",
  };
  for (const char* s : dropped) EXPECT_EQ(DecodeEscapeSequence(s), "") << s;
}

TEST(DecodeEscapeSequence, ModifiersFollowTheBios) {
  // Shift on a grey key gives the plain key, as on a PC; Shift and Alt F-keys
  // have their own scan codes.
  EXPECT_EQ(DecodeEscapeSequence("[1;2A"), Nul(72));
  EXPECT_EQ(DecodeEscapeSequence("[1;2P"), Nul(84));   // Shift+F1
  EXPECT_EQ(DecodeEscapeSequence("[21;3~"), Nul(113)); // Alt+F10
  EXPECT_EQ(DecodeEscapeSequence("[1;3D"), Nul(155));  // Alt+Left
  EXPECT_EQ(DecodeEscapeSequence("[1;6C"), Nul(116));  // Ctrl+Shift+Right counts as Ctrl
  EXPECT_EQ(DecodeEscapeSequence("[3;5~"), Nul(147));  // Ctrl+Del
  EXPECT_EQ(DecodeEscapeSequence("[Z"), Nul(15));      // Shift+Tab
  EXPECT_EQ(DecodeEscapeSequence("[27;2;13~"), "\r");  // Shift+Enter is Enter
  EXPECT_EQ(DecodeEscapeSequence("[27;5;97~"), "\x01");  // Ctrl+A
  EXPECT_EQ(DecodeEscapeSequence("[27;3;97~"), "");    // Alt+A has no DOS form here
  EXPECT_EQ(DecodeEscapeSequence("[233u"), "\x82");    // é reported by code point
  EXPECT_EQ(DecodeEscapeSequence("Op"), "0");          // keypad in application mode
}

TEST(EscapeSequenceComplete, FindsTheEndOfEachForm) {
  struct {
    const char* seq;
    bool complete;
  } cases[] = {
      {"", false},     {"[", false},    {"[1", false},   {"[1;5", false}, {"[1;5P", true},
      {"[15;5~", true}, {"[11^", true},  {"[2$", true},   {"[[", false},   {"[[A", true},
      {"O", false},    {"OP", true},    {"O5", false},   {"O5P", true},   {"x", true},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeSequenceComplete(c.seq), c.complete) << c.seq;
  EXPECT_TRUE(EscapeSequenceComplete("[" + std::string(40, '1')));  // runaway input ends
}

TEST(DecodeCursesKey, CursesCodes) {
  struct {
    int code;
    std::string key;
  } cases[] = {
      {KEY_F(1), Nul(59)},   {KEY_F(10), Nul(68)},  {KEY_F(25), Nul(94)},  {KEY_F(34), Nul(103)},
      {KEY_UP, Nul(72)},     {KEY_DOWN, Nul(80)},   {KEY_LEFT, Nul(75)},   {KEY_RIGHT, Nul(77)},
      {KEY_PPAGE, Nul(73)},  {KEY_NPAGE, Nul(81)},  {KEY_HOME, Nul(71)},   {KEY_END, Nul(79)},
      {KEY_IC, Nul(82)},     {KEY_DC, Nul(83)},     {KEY_BACKSPACE, "\b"}, {KEY_ENTER, "\r"},
      {KEY_RESIZE, ""},      {KEY_MOUSE, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeCursesKey(c.code, true, 127), c.key) << c.code;
}

TEST(DecodeCursesKey, FallbackCodesMeanTheirSequence) {
  const auto& seqs = FallbackKeySequences();
  for (size_t i = 0; i < seqs.size(); ++i) {
    std::string k = DecodeCursesKey(kFallbackKeyBase + int(i), true, 127);
    EXPECT_FALSE(k.empty()) << seqs[i];
    EXPECT_EQ(k, DecodeEscapeSequence(seqs[i])) << seqs[i];
  }
  EXPECT_EQ(DecodeCursesKey(kFallbackKeyBase + int(seqs.size()), true, 127), "");
}

TEST(DecodeCursesKey, BackspaceIsTheEraseByteAndTheOtherIsCtrlBackspace) {
  EXPECT_EQ(DecodeCursesKey(127, false, 127), key::kBackspace);
  EXPECT_EQ(DecodeCursesKey(8, false, 127), key::kCtrlBackspace);
  // A terminal whose Backspace sends ^H: then 127 is the other one.
  EXPECT_EQ(DecodeCursesKey(8, false, 8), key::kBackspace);
  EXPECT_EQ(DecodeCursesKey(127, false, 8), key::kCtrlBackspace);
  // No usable erase byte: 127 is Backspace, as most terminals send.
  EXPECT_EQ(DecodeCursesKey(127, false, 0), key::kBackspace);
}

// Typed with modifiers through CSI u, a character outside code page 437 is UTF-8 too.
TEST(DecodeEscapeSequence, CharactersOutsideCodePage437) {
  EXPECT_EQ(DecodeEscapeSequence("[1046u"), "\xd0\x96");
  EXPECT_EQ(DecodeEscapeSequence("[252u"), "\x81");  // ü stays its code page 437 byte
  EXPECT_EQ(DecodeEscapeSequence("[1046;3u"), "");    // Alt+key has no DOS form
}

TEST(DecodeCursesKey, EnterCtrlEnterAndCharacters) {
  struct {
    int ch;
    std::string key;
  } cases[] = {
      {13, "\r"},  {10, "\n"},   {9, "\t"},     {27, "\x1b"},  {3, "\x03"},  // Ctrl+C is a key
      {26, "\x1a"}, {0, ""},     {'a', "a"},    {' ', " "},    {'~', "~"},
      {0xE9, "\x82"},           // é
      {0xFC, "\x81"},           // ü
      {0x2500, "\xc4"},         // ─ typed or pasted
      {0x20AC, "\xe2\x82\xac"}, // € has no byte: its UTF-8, for a text input
      {0x263A, "\xe2\x98\xba"}, // ☺ would be Ctrl+A: never a control byte
      {0x0416, "\xd0\x96"},     // Cyrillic Zhe
      {0x65E5, "\xe6\x97\xa5"}, // a wide CJK character
      {0x2013, "\xe2\x80\x93"}, // en dash
      {0x1F600, "\xf0\x9f\x98\x80"},
      {0x85, ""},               // C1 controls are no characters to type
      {0xD800, ""},             // nor surrogates
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeCursesKey(c.ch, false, 127), c.key) << c.ch;
}

}  // namespace
}  // namespace kv
