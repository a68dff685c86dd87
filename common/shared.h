// The program-wide settings and flags, under the names every screen uses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv {

enum class Mode { MailNews, MailFuzzy, FileSeries, TextHtml, MailMbox };

// The mode a toggle goes on to: the format question's and the settings line's.
inline Mode NextMode(Mode m) {
  switch (m) {
    case Mode::MailNews: return Mode::MailFuzzy;
    case Mode::MailFuzzy: return Mode::MailMbox;
    case Mode::MailMbox: return Mode::FileSeries;
    case Mode::FileSeries: return Mode::TextHtml;
    case Mode::TextHtml: return Mode::MailNews;
  }
  return Mode::MailNews;
}

// The most items a folder can have: item numbers are int, and one more must fit.
constexpr int kMostItems = 2147483646;

struct Shared {
  std::string SourceFile;
  std::string BrowseSpec;
  std::string CurrentPath;
  Mode ReadingMode = Mode::MailNews;
  bool ModeChosen = false;           // a switch or the user set the mode for every source
  std::string ModeToggledFor;        // the source the format question's toggle set it for
  Mode ConfiguredMode = Mode::MailNews;  // the configuration's type: a default only
  bool HtmlPending = false;          // sub-state of TextHtml: a converted page is read
  int SeriesActive = 0;
  int SeriesKind = 0;
  std::string SeriesPath, SeriesRoot, SeriesExt;
  int ScreenRows = 25;
  int TextRows = 24;
  int DisplayWidth = 80;
  int WrapLines = 0;
  int DecodedView = 1;              // mail with MIME, encoded words or 8-bit text shown decoded
  int TabExpand = 1;
  int TabWidth = 8;
  int TextFg = 0;
  int TextBg = 7;
  bool ColorsConfigured = false;     // foregr/backgr given in the configuration
  int InverseVideo = 0;
  int ReplyLineLength = 70;
  int BracketsKept = 0;
  int HeaderShown = 0;
  int FromColumn = 1;
  int DirColumns = 2;
  int MaxDirEntries = 512;
  // "large": the limit of items the user chose; without it only int's range (and the
  // file system) limits a folder.
  int MaxItems = kMostItems;
  int BufWinRows = 19, BufWinWidth = 40, BufWinLeft = 14;
  std::string PrinterDevice = "LPT1:";
  std::string EditorCommand = "edit";
  std::string OutputPath;
  std::string MailSeparator;
  bool MailSeparatorSuspended = false;  // declined for the item being scanned
  std::string EmailAddress;
  std::vector<std::string> ReplyFileNames = std::vector<std::string>(11);
  int ReplyFileIndex = 0, ReplyFileLast = 0;
  std::string KeepListFile = "KEEPLIST.KVL";
  std::string PathListFile = "PATHLIST.KVL";
  std::string FlushListFile = "FLUSHIT.KVL";
  std::string HotkeysFile;
  int SmallSourceLimit = 0;
  int JumpMode = 0;
  int LocalDecodeOutput = 0;
  int RemapMode = 0;
  int FlushListMode = 0, PurgeCtrlZ = 0, ShowHelp = 0, CmdLineSource = 0;
  int ExitRequest = 0;
  int ReloadState = 0;
  int ErrorFlag = 0, DiskErrorFlag = 0;

  // Results of the path split.
  std::string SplitDrive, SplitDir, SplitRoot, SplitExt, SplitName;

  // Character lists named in the configuration (entry 0: a list written in it).
  std::vector<std::string> CharListFiles = std::vector<std::string>(11);
  int CharListCount = 0;
  std::string CharListName;

  // Index file and the source being read.
  std::string IndexFileName;
  int IndexPresent = 0;
  int64_t IndexedSize = 0;
  int64_t SourceSize = 0;
  int PendingAction = 0;
  int ItemCount = 0;
  int CurrentItem = 0;
  int HeaderSeen = 0;
  int LfOnly = 0;

  // Directory browser.
  std::string SortKey = "r";
  int CursorRestoreCount = 0;
  // The browser's copy dialog: its destination (a directory ending with "\" or ":",
  // or a file name) and the target list file last used; both kept for the run.
  std::string CopyTarget;
  std::string TargetListPath;
  // F2 in the viewer's settings line: the reading mode for the next source (the open
  // source keeps its own); taken up when the source is left.
  std::optional<Mode> NextReadingMode;

  Shared() { ReplyFileNames[0] = "Mail.$()"; }
};

inline const char* const kTitle = "KOVALIN v4.94";

}  // namespace kv
