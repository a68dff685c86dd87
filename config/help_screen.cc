// The one-page summary of the program and its command-line switches (/?, --help).
#include <algorithm>
#include <string>
#include <vector>

#include "config/config.h"
#include "common/app.h"
#include "common/prompts.h"
#include "platform/console.h"

namespace kv {

namespace {

// The 24 page rows plus one for the key prompt.
constexpr int kHelpRows = 25;

// Rows 1 to 24, each blank-padded to 80 characters.
std::vector<std::string> HelpPage() {
  // One blank and 78 line-drawing bytes (0xC4 in code page 437). HelpText turns that byte into "-"
  // wherever it stands, so a row that used it for anything else would change there too.
  const std::string separator = " " + std::string(78, '\xc4');
  std::vector<std::string> rows = {
      separator,
      "  KOVALINv4.94  -  mail, news and text reader",
      separator,
      " ===========    DOS text mode reader for mail and newsgroup files,  Html pages",
      " KOVALIN.exe    and other text files: to browse items or files series, copy or",
      " ===========    edit copied text to reply mail or to save (parts of) files.",
      "                Please read KOVALIN.DOC for details !",
      " Ctrl+F9 in the viewer: MIME mail decoded <-> its source  (`decoded view = 0`)",
      " DOS COMMAND LINE SWITCHES useable:",
      " /i = re-/invert screen video",
      " /v-nn = set default 25-line screen rows to NN lines",
      " /m = fuzzy fromatted eMail-files WITHOUT a period-line at the end of an item",
      " /u = Unix mailbox (mbox): each message begins with a \"From \" line (postmark)",
      " /n = Newsgroup (default); regular formatted eMail/Newsgroup message files",
      " /h = Html-Page, or Text if no mark-up found (no Header information is read)",
      " /sX- = File-Series with either 'LoadFile.*' or '*.Ext' given with DOS call",
      "       X = e (extension), r (root filename), * (all in a DIR)",
      " /t = set Reply filenames for Netmail (default is those for Nettamer)",
      " /z = purge ^Z char (use *ONLY* with text/mail files !!! read the DOC !!!)",
      " /w-nn = displayed line width nn chars /l-nn = Reply formatted lines nn chars",
      " [d:\\path\\]FileName.Ext = Source file(s) (or wildcards) - no switch char.(/)!",
      separator,
      " kovalin --help prints this page as plain text, --version prints the version",
      separator,
  };
  // This also cuts a row longer than the screen is wide, so a longer text loses its end here, on
  // the screen and in HelpText alike.
  for (std::string& r : rows) r.resize(kScreenCols, ' ');
  return rows;
}

}  // namespace

// Takes its rows from HelpPage, so an edit there reaches both outputs; each row is a copy, free to
// be changed.
std::string HelpText() {
  std::string out = "Usage: kovalin [/switch ...] [[d:\\path\\]file | wildcard spec]\n";
  for (std::string row : HelpPage()) {
    std::replace(row.begin(), row.end(), '\xc4', '-');  // plain ASCII for any terminal or pager
    // On a row of blanks only, the search gives npos, and npos + 1 wraps to 0: the row becomes an
    // empty line.
    row.erase(row.find_last_not_of(' ') + 1);
    out += row + "\n";
  }
  return out;
}

void ShowHelpScreen(App& app) {
  Console& c = app.con;
  // The page always takes rows 1 to 25, whatever height is set.
  const int rows_before = c.Rows();
  // Grows the screen only if the device has the 25 rows; otherwise the height stays and the page
  // is cut below.
  if (rows_before < kHelpRows && c.DeviceRows() >= kHelpRows) c.Resize(kHelpRows);
  // Rows() is asked again because Resize may have changed it. With 20 rows, last is 20: page rows
  // 1 to 19 show and the prompt takes row 20. With 50 it is 25, right under the page.
  const int last = std::min(kHelpRows, c.Rows());

  TextColors(app);
  c.Clear();
  const std::vector<std::string> page = HelpPage();
  c.Clear();
  for (int r = 1; r < last && r <= int(page.size()); ++r) {
    c.Locate(r, 1);
    c.Write(page[size_t(r - 1)]);
  }
  PromptColors(app);
  c.Locate(last, 1);
  c.BlankRow();
  c.Column(2);
  c.Write("Press any key to continue / [ESC] to return to DOS ");
  const std::string k = c.WaitKey();
  // Leaves before the colours and the height are put back; only a return to the caller restores
  // them.
  if (k == key::kEsc) throw ProgramEnd{};
  TextColors(app);
  if (c.Rows() != rows_before) c.Resize(rows_before);
  c.Clear();
}

}  // namespace kv
