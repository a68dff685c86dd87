// The code page 437 glyph table, its reverse for typed characters, and the
// ASCII stand-ins for terminals that cannot show the glyphs.
#include <gtest/gtest.h>

#include <set>

#include "platform/cp437.h"

namespace kv {
namespace {

TEST(Cp437, GlyphsTheProgramDraws) {
  struct {
    int byte;
    char32_t glyph;
  } cases[] = {
      {0, U' '},      {1, U'☺'},  {2, U'☻'},  {3, U'♥'},  {7, U'•'},  {16, U'►'}, {17, U'◄'},
      {24, U'↑'},     {25, U'↓'}, {31, U'▼'}, {32, U' '}, {65, U'A'}, {126, U'~'}, {127, U'⌂'},
      {128, U'Ç'},    {130, U'é'}, {154, U'Ü'}, {158, U'₧'}, {176, U'░'}, {179, U'│'},
      {196, U'─'},    {201, U'╔'}, {219, U'█'}, {224, U'α'}, {225, U'ß'}, {227, U'π'},
      {253, U'²'},    {254, U'■'}, {255, U'\u00a0'},
  };
  for (const auto& c : cases) EXPECT_EQ(Cp437ToUnicode(static_cast<unsigned char>(c.byte)), c.glyph) << c.byte;
}

TEST(Cp437, EveryByteHasItsOwnGlyphAndTypedGlyphsComeBack) {
  std::set<char32_t> seen;
  // Byte 0 is left out because it draws a blank like byte 32 and would count as a repeat.
  for (int b = 1; b < 256; ++b) {
    char32_t g = Cp437ToUnicode(static_cast<unsigned char>(b));
    EXPECT_TRUE(seen.insert(g).second) << "byte " << b << " repeats a glyph";
    // Control bytes have glyphs to draw but cannot come back from typing: byte 1 shows ☺, yet ☺
    // gives -1, while é returns 130. Otherwise a typed glyph could pass for a control key.
    bool control = b < 32 || b == 127;
    EXPECT_EQ(UnicodeToCp437(g), control ? -1 : b) << b;
  }
  EXPECT_EQ(UnicodeToCp437(U'€'), -1);
  EXPECT_EQ(UnicodeToCp437(U'\n'), -1);
}

TEST(Cp437, StandinsArePrintableAscii) {
  for (int b = 0; b < 256; ++b) {
    char s = Cp437Standin(static_cast<unsigned char>(b));
    // Bytes 128 and up must map down into 32 to 126 as well; a char outside ASCII fails one of the
    // two bounds whether char is signed or not.
    EXPECT_TRUE(s >= 32 && s < 127) << b;
    if (b >= 32 && b < 127) {
      EXPECT_EQ(s, char(b));
    }
  }
  EXPECT_EQ(Cp437Standin(196), '-');
  EXPECT_EQ(Cp437Standin(179), '|');
  EXPECT_EQ(Cp437Standin(130), 'e');
  EXPECT_EQ(Cp437Standin(16), '>');
  EXPECT_EQ(Cp437Standin(17), '<');
  EXPECT_EQ(Cp437Standin(24), '^');
  EXPECT_EQ(Cp437Standin(25), 'v');
}

}  // namespace
}  // namespace kv
