// A wildcard spec named on the command line goes to the browser as a spec: it is
// never opened as a file, nor taken for a folder name.
#include <gtest/gtest.h>

#include <string>

#include "common/prompts.h"
#include "frame/main_loop.h"
#include "viewer/screen_fixture.h"

namespace kv::test {
namespace {

TEST(WildcardSource, ReachesTheBrowserWithItsSpec) {
  for (const char* line : {"C:\\MAIL\\*.MBX", "C:\\mail\\?.mbx", "*.mbx /w-72", "C:\\MAIL\\A.MB?"}) {
    SCOPED_TRACE(line);
    ScreenApp t;
    t.base.dir.Write("MAIL/A.MBX", "From: a\r\n");
    t.base.dir.Write("MAIL/B.MBX", "From: b\r\n");
    t.base.dir.Write("MAIL/C.TXT", "text\r\n");
    ASSERT_EQ(t.base.fs.SetCurrent("C:\\MAIL"), 0);  // for the pattern without a path
    t.app.command_line = line;
    t.con.Type("<Esc><Esc>");  // leave the browser, end
    ASSERT_TRUE(t.Run([&] {
      StartUp(t.app);
      MainLoop(t.app);
    })) << t.last_screen;
    EXPECT_TRUE(t.ended);
    ASSERT_EQ(t.con.shots.size(), 2u);
    const Shot& browser = t.ShotAt(0);
    EXPECT_EQ(Upper(browser.Trimmed(3)), " DIRECTORY: C:\\MAIL\\");
    EXPECT_EQ(browser.Row(5).substr(0, 12), "..          ");
    EXPECT_EQ(browser.Row(6).substr(0, 12), "A       .MBX");
    EXPECT_EQ(t.ShotAt(1).Trimmed(25), " [ESC] to exit Kovalin, any other key to continue");
    for (const Shot& s : t.con.shots)
      for (int r = 1; r <= 25; ++r) EXPECT_EQ(s.Row(r).find("Inaccessible"), std::string::npos);
    EXPECT_TRUE(t.Tones().empty());
  }
}

}  // namespace
}  // namespace kv::test
