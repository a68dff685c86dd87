// Directory listing, sort and file-series collection.
#include "browser/dir_list.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "browser/browser.h"
#include "common/app.h"
#include "common/prompts.h"
#include "platform/console.h"
#include "platform/dos_fs.h"
#include "reading/maildir.h"

namespace kv {

namespace {

char Fold(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// Character codes compared as on an all-upper-case DOS disk; names that differ only
// in case (possible on a host file system) are then ordered by their codes.
int CompareNames(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = uint8_t(Fold(a[i])), y = uint8_t(Fold(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  int raw = a.compare(b);
  return raw < 0 ? -1 : raw > 0 ? 1 : 0;
}

std::string_view Cols(std::string_view line, size_t from, size_t len) {
  if (from >= line.size()) return {};
  return line.substr(from, len);
}

// The six date columns as a key that sorts in time order. The two-digit year is
// read as 1969..2068: host files go back to the epoch (1970, or 1969 west of
// Greenwich), which a DOS-style 1980 pivot would turn into the 2070s. Dates that
// are not digits ("??????", the deleted marker) rank below every real date.
std::string DateKey(std::string_view line) {
  std::string_view d = Cols(line, 20, 6);
  bool digits = d.size() == 6;
  for (char c : d) digits = digits && c >= '0' && c <= '9';
  if (!digits) return "0" + std::string(d);
  const bool last_century = d[0] > '6' || (d[0] == '6' && d[1] == '9');
  return std::string("1") + (last_century ? "19" : "20") + std::string(d);
}

bool AllSpaceOrNul(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\0') return false;
  return true;
}

// Shell sort: gap halves from n/2; at each gap, passes swap out-of-order pairs a gap
// apart, each pass ending where the previous one last swapped, until a pass is clean.
template <class Before>
void ShellSort(std::vector<std::string>& v, size_t from, size_t n, Before before) {
  for (size_t gap = n / 2; gap > 0; gap /= 2) {
    size_t limit = n - gap;
    size_t last_swap;
    do {
      last_swap = 0;
      for (size_t row = 0; row < limit; ++row) {
        std::string& a = v[from + row];
        std::string& b = v[from + row + gap];
        if (before(b, a)) {
          std::swap(a, b);
          last_swap = row + 1;
        }
      }
      limit = last_swap > gap ? last_swap - gap : 0;
    } while (last_swap != 0);
  }
}

void ShowListingError(App& app, int err) {
  StatusPrompt(app);
  app.con.Write(err == err::kDriveNotReady ? "Disk not available ! (Floppy door open ?) "
                                           : "Inaccessible Target Disk/File/Diretory ! ");
  app.con.Write("[Press any key] ");
  app.con.WaitKey();
  ClearStatusRow(app);
}

int MaxEntries(const App& app) { return app.s.MaxDirEntries < 1 ? 1 : app.s.MaxDirEntries; }

}  // namespace

std::string NameField(std::string_view name, bool is_dir) {
  std::string field;
  size_t dot = name.find('.');
  if (is_dir || dot == std::string_view::npos || dot > 8 || name.size() - dot - 1 > 3 ||
      name.find('.', dot + 1) != std::string_view::npos) {
    field = std::string(name.substr(0, 12));
    if (field.find('.') == std::string::npos || !is_dir) field.resize(12, ' ');
    return field;
  }
  field = std::string(name.substr(0, dot));
  field.resize(8, ' ');
  field += '.';
  field += name.substr(dot + 1);
  field.resize(12, ' ');
  return field;
}

std::string SizeField(uint64_t size) {
  if (size <= 999999) return std::to_string(size);
  static const char units[] = "kMGTPE";
  for (int i = 0; units[i]; ++i) {
    std::string t = std::to_string(size >> (10 * (i + 1))) + units[i];
    if (t.size() <= 7) return t;
  }
  return "?";
}

std::string DateField(int64_t mtime) {
  int year = 0, month = 0, day = 0;
  if (!LocalDate(mtime, year, month, day) || year < 0 || year > 9999) return kUnknownDate;
  char buf[40];
  snprintf(buf, sizeof buf, "%02d%02d%02d", year % 100, month, day);
  return buf;
}

std::string DirEntryLine(std::string_view name) {
  std::string line = NameField(name, true);
  line.resize(14, ' ');
  line += "[DIR]";
  line.resize(kEntryWidth, ' ');
  return line;
}

std::string EntryLine(std::string_view name, bool is_dir, uint64_t size, int64_t mtime) {
  if (is_dir) return DirEntryLine(name);
  std::string line = NameField(name, false);
  std::string sz = SizeField(size);
  line.resize(19 - sz.size(), ' ');
  line += sz;
  line += ' ';
  line += DateField(mtime);
  return line;
}

std::string EntryName(std::string_view line) {
  std::string name;
  for (char c : line.substr(0, 12))
    if (c != ' ' && c != '\0') name += c;
  return name;
}

bool IsDirEntry(std::string_view line) {
  return line.find("[DIR]") != std::string_view::npos || IsMaildirEntry(line);
}

bool IsMaildirEntry(std::string_view line) {
  return line.size() >= 23 && line.compare(14, 9, "[Maildir]") == 0;
}

bool IsBlankEntry(std::string_view line) { return AllSpaceOrNul(line); }

bool DirEntryBefore(std::string_view a, std::string_view b) {
  return CompareNames(Cols(a, 0, 12), Cols(b, 0, 12)) < 0;
}

bool FileEntryBefore(std::string_view a, std::string_view b, std::string_view key) {
  int by_name = CompareNames(Cols(a, 0, 12), Cols(b, 0, 12));
  if (key == "e") {
    int by_ext = CompareNames(Cols(a, 9, 3), Cols(b, 9, 3));
    return by_ext != 0 ? by_ext < 0 : by_name < 0;
  }
  if (key == "d") {
    std::string da = DateKey(a), db = DateKey(b);
    return da != db ? da > db : by_name < 0;
  }
  return by_name < 0;
}

bool SeriesMember(std::string_view field, bool is_dir, int kind, std::string_view root,
                  std::string_view ext) {
  if (is_dir) return false;  // a directory cannot be read as an item
  std::string up = Upper(field);
  switch (kind) {
    case 1:
      return !root.empty() && up.compare(0, root.size(), root) == 0;
    case 2: {
      std::string own = up.size() > 8 && up[8] == '.' ? TrimRight(up.substr(9)) : "";
      return own == ext;
    }
    case 3: {
      std::string name = EntryName(field);
      return !name.empty() && name[0] != '.';
    }
  }
  return false;
}

void ListDirectory(App& app) {
  Shared& s = app.s;
  DirListing& d = app.dir;
  d.entries.clear();
  d.count = 0;
  d.bytes_used = 0;
  s.BrowseSpec = Trim(s.BrowseSpec);
  SplitPath(app);
  s.BrowseSpec = s.CurrentPath + "*.*";

  FindEntry e;
  int rc = app.fs.FindFirst(s.BrowseSpec, attr::kDirectory, e);
  if (rc != 0 && rc != err::kFileNotFound) ShowListingError(app, rc);
  const int max = MaxEntries(app);
  d.entries.reserve(size_t(max));
  for (; rc == 0; rc = app.fs.FindNext(e)) {
    bool is_dir = (e.attr & attr::kDirectory) != 0;
    d.bytes_used += int64_t(e.size);
    d.entries.push_back(EntryLine(e.name, is_dir, e.size, e.mtime));
    if (is_dir && e.name != "." && e.name != ".." && IsMaildir(app, s.CurrentPath + e.name))
      d.entries.back().replace(14, 9, "[Maildir]");
    if (++d.count >= max) break;
  }
  if (d.count == 0) {
    d.entries.assign(1, kEmptyEntry);
    d.count = 1;
  }
  SortEntries(app);
}

bool DriveReady(App& app, char letter) {
  if (!app.fs.DriveMapped(letter)) return false;
  std::vector<FindEntry> found;
  int rc = app.fs.FindAll(std::string(1, letter) + ":\\*.*", attr::kDirectory, found);
  return rc == 0 || rc == err::kFileNotFound;
}

void BuildList(App& app) {
  // The list window lists with CmdLineSource set while a series is being read; the
  // series list must survive that.
  if (app.s.SeriesActive && !app.s.CmdLineSource) {
    CollectSeries(app);
    return;
  }
  ListDirectory(app);
}

void SortEntries(App& app) {
  DirListing& d = app.dir;
  std::vector<std::string> dirs, files;
  for (int i = 0; i < d.count && i < int(d.entries.size()); ++i) {
    std::string& line = d.entries[size_t(i)];
    if (IsDirEntry(line)) {
      dirs.push_back(std::move(line));
    } else if (!IsBlankEntry(line)) {
      files.push_back(std::move(line));
    }
  }
  const std::string key = app.s.SortKey;
  ShellSort(dirs, 0, dirs.size(), [](const std::string& a, const std::string& b) {
    return DirEntryBefore(a, b);
  });
  ShellSort(files, 0, files.size(), [&key](const std::string& a, const std::string& b) {
    return FileEntryBefore(a, b, key);
  });
  d.entries = std::move(dirs);
  for (auto& f : files) d.entries.push_back(std::move(f));
  if (d.entries.empty()) d.entries.push_back(kEmptyEntry);
  d.count = int(d.entries.size());
}

void CollectSeries(App& app) {
  Shared& s = app.s;
  SeriesList& list = app.series;
  list.names.assign(1, std::string());
  list.count = 0;
  s.SeriesRoot = Upper(s.SeriesRoot);
  s.SeriesExt = Upper(s.SeriesExt);
  // Nothing is shown here: a drive that fails is reported when its directory is browsed.
  FindEntry e;
  const int max = MaxEntries(app);
  for (int rc = app.fs.FindFirst(s.SeriesPath + "*.*", attr::kDirectory, e); rc == 0;
       rc = app.fs.FindNext(e)) {
    bool is_dir = (e.attr & attr::kDirectory) != 0;
    std::string field = NameField(e.name, is_dir);
    if (!SeriesMember(field, is_dir, s.SeriesKind, s.SeriesRoot, s.SeriesExt)) continue;
    list.names.push_back(field);
    if (++list.count >= max) break;
  }
}

void StartFileSeries(App& app) {
  Shared& s = app.s;
  SplitPath(app);
  s.SeriesPath = s.CurrentPath;
  s.SeriesRoot = s.SplitRoot;
  s.SeriesExt = s.SplitExt;
  CollectSeries(app);
  if (app.series.count == 0) {
    s.BrowseSpec = s.CurrentPath + "*.*";
    s.SeriesActive = 0;
    return;
  }
  // Our file system does not pad names with blanks, so the name is used without them.
  s.BrowseSpec = s.SeriesPath + EntryName(app.series.names[1]);
}

}  // namespace kv
