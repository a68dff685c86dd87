// "/", "?" and "q", the keys users bring from other programs: where a screen binds
// nothing to them they do what its search key, SPACE and ESC do; where it binds them
// they keep their meaning. Driven through start-up and the main loop.
#include <gtest/gtest.h>

#include <string>

#include "frame/main_loop.h"
#include "support/test_app.h"

namespace kv {
namespace {

const char* const kFolder =
    "From: alice@example.org\r\nSubject: First note\r\n\r\nHello Bob.\r\n.\r\n"
    "From: carol@example.org\r\nSubject: Second note\r\n\r\nHi again.\r\n.\r\n";

// The screen when the keys ran out: the folder named on the command line, read with
// ENTER at the format question, then `keys`.
std::string ScreenAfter(const std::string& keys, const std::string& source) {
  test::TestApp t;
  t.dir.Write("INBOX.TXT", kFolder);
  t.dir.MakeDir("MAIL");
  t.app.command_line = source;
  t.con.Type(keys);
  bool returned = t.Run([&] {
    StartUp(t.app);
    MainLoop(t.app);
  });
  EXPECT_FALSE(returned) << keys;
  // Row 2 of the browser holds the free space of a disk others write to as well.
  std::string screen = t.last_screen;
  const size_t row2 = screen.find('\n') + 1;
  if (screen.compare(row2, 2, "  ") == 0 && screen.find("bytes free", row2) < screen.find('\n', row2))
    screen.erase(row2, screen.find('\n', row2) - row2);
  return screen;
}

std::string RowOf(const std::string& screen, int row) {
  size_t at = 0;
  for (int r = 1; r < row && at != std::string::npos; ++r) {
    at = screen.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  if (at == std::string::npos) return {};
  return screen.substr(at, screen.find('\n', at) - at);
}

TEST(HabitKeys, DoWhatTheScreensOwnKeysDo) {
  struct Case {
    const char* name;
    const char* source;
    const char* before;  // keys that reach the screen
    const char* habit;
    const char* own;     // the screen's own key for it
  };
  const Case cases[] = {
      {"ViewerSlashFindsInItem", "INBOX.TXT", "<Enter>", "/", "<F7>"},
      {"ViewerQuestionMarkShowsKeyHelp", "INBOX.TXT", "<Enter>", "?", "<Space>"},
      {"ViewerQLeaves", "INBOX.TXT", "<Enter>", "q", "<Esc>"},
      {"IndexListSlashSearchesTheIndex", "INBOX.TXT", "<Enter><F6>", "/", "<F7>"},
      {"IndexListQuestionMarkShowsTheMenu", "INBOX.TXT", "<Enter><F6>", "?", "<Space>"},
      {"IndexListMenuQuestionMarkTurnsThePage", "INBOX.TXT", "<Enter><F6><Space>", "?", "<Space>"},
      {"IndexListQLeaves", "INBOX.TXT", "<Enter><F6>", "q", "<Esc>"},
      {"BrowserQuestionMarkShowsTheSecondKeyLine", "", "<Enter>", "?", "<Space>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string habit = ScreenAfter(std::string(c.before) + c.habit, c.source);
    EXPECT_EQ(habit, ScreenAfter(std::string(c.before) + c.own, c.source));
    // The key did something: the screen is not the one before it.
    EXPECT_NE(habit, ScreenAfter(c.before, c.source));
  }
}

TEST(HabitKeys, KeepTheirMeaningWhereTheScreenBindsThem) {
  struct Case {
    const char* name;
    const char* source;
    const char* keys;
    const char* row25;  // in the status row
  };
  const Case cases[] = {
      // In the browser a letter chooses a drive, "q" too.
      {"BrowserQIsDriveQ", "", "<Enter>q",
       "Drive Q:  -- not ready, or does not exist !       [any key to continue]"},
      // At a prompt they are text.
      {"FindPromptTakesThemAsText", "INBOX.TXT", "<Enter><F7>x/?q", "/?q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string screen = ScreenAfter(c.keys, c.source);
    EXPECT_NE(RowOf(screen, 25).find(c.row25), std::string::npos) << screen;
  }
  // The browser has no search: "/" changes nothing there.
  EXPECT_EQ(ScreenAfter("<Enter>/", ""), ScreenAfter("<Enter>", ""));
}

}  // namespace
}  // namespace kv
