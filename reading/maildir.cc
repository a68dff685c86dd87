// Maildir sources. The Maildir itself only ever sees what its conventions allow: flag
// changes by renaming a message into cur/, deletions, and new messages delivered
// through tmp/. Everything else (index, message list) lives in the cache folder.
#include "reading/maildir.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "common/app.h"
#include "common/prompts.h"
#include "platform/console.h"
#include "platform/dos_fs.h"
#include "reading/entry_format.h"
#include "reading/reading.h"
#include "reading/scanner.h"

namespace kv {

namespace {

constexpr const char* kListHead = "KOVALIN Maildir list 1 ";

// The item mark of a file's flags: when it has several, T wins over F, F over R.
int MarkFromFlags(std::string_view flags) {
  if (flags.find('T') != std::string_view::npos) return 1;
  if (flags.find('F') != std::string_view::npos) return 2;
  if (flags.find('R') != std::string_view::npos) return 3;
  return 0;
}

// The flags that show `mark` and keep every other flag the file had: the letters that
// would outrank it go, its own comes in.
std::string FlagsForMark(std::string flags, int mark) {
  auto drop = [&flags](char c) { flags.erase(std::remove(flags.begin(), flags.end(), c), flags.end()); };
  switch (mark) {
    case 0: drop('T'); drop('F'); drop('R'); break;
    case 1: flags += 'T'; break;
    case 2: drop('T'); flags += 'F'; break;
    case 3: drop('T'); drop('F'); flags += 'R'; break;
  }
  return flags;
}

std::string Path(const App& app, const MaildirMessage& m) {
  return app.s.SeriesPath + m.sub + "\\" + m.name;
}

// A message file this program can name: a "\" would split the name into folders
// (and could lead out of the Maildir), "*" or "?" would make it a pattern.
bool SafeName(const std::string& name) {
  return !name.empty() && name[0] != '.' && name.find_first_of("\\*?\n") == std::string::npos;
}

bool Usable(const DosFs::HostName& h) { return !h.dir && SafeName(h.name); }

// Looks for message k under the unique part of its name in new/ and cur/; true (and
// its place updated) when found.
bool FindAgain(const App& app, int k) {
  MaildirMessage& m = app.maildir.msgs[size_t(k)];
  const std::string uniq = UniquePart(m.name);
  std::vector<DosFs::HostName> names;
  for (const char* sub : {"cur", "new"}) {
    if (app.fs.ListHostNames(app.s.SeriesPath + sub, names) != 0) continue;
    for (const auto& h : names) {
      if (Usable(h) && UniquePart(h.name) == uniq) {
        m.sub = sub;
        m.name = h.name;
        return true;
      }
    }
  }
  return false;
}

// Gives message k the flags `wanted(current flags)`, moving it into cur/. A file gone
// meanwhile is looked for once by its unique part, never made again.
template <class Wanted>
bool ApplyFlags(App& app, int k, Wanted wanted) {
  if (k < 1 || k >= int(app.maildir.msgs.size())) return false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    MaildirMessage& m = app.maildir.msgs[size_t(k)];
    const std::string flags = FlagsOf(m.name);
    const std::string name = WithFlags(m.name, wanted(flags));
    if (m.sub == "cur" && name == m.name) return true;
    const std::string from = Path(app, m);
    const std::string to = app.s.SeriesPath + "cur\\" + name;
    const int rc = app.fs.Rename(from, to);
    if (rc == 0) {
      if (app.loaded.src_name == from) app.loaded.src_name = to;
      m.sub = "cur";
      m.name = name;
      return true;
    }
    if ((rc != err::kFileNotFound && rc != err::kPathNotFound) || !FindAgain(app, k)) return false;
  }
  return false;
}

// The cache folder ($XDG_CACHE_HOME/kovalin, else ~/.cache/kovalin) as a DOS name
// ending with "\", made when missing; "" when there is none to be had.
std::string CacheFolder(App& app) {
  const std::string host = XdgHostFolder(app, "XDG_CACHE_HOME", ".cache");
  if (host.empty()) return {};
  std::vector<std::string> comps;
  for (size_t i = 0; i < host.size();) {
    size_t j = host.find('/', i);
    if (j == std::string::npos) j = host.size();
    if (j > i) comps.push_back(host.substr(i, j - i));
    i = j + 1;
  }
  // The deepest folder a drive maps, then the rest made below it as written.
  std::string dos;
  size_t done = 0;
  std::string prefix;
  for (size_t i = 0; i <= comps.size(); ++i) {
    std::string d = app.fs.ToDos(prefix.empty() ? "/" : prefix);
    if (!d.empty() && app.fs.DirExists(d)) {
      dos = d;
      done = i;
    }
    if (i < comps.size()) prefix += "/" + comps[i];
  }
  if (dos.empty()) return {};
  // Folders made for the cache are the user's alone, as XDG asks: the index names
  // senders and subjects.
  for (size_t i = done; i < comps.size(); ++i) {
    if (dos.back() != '\\') dos += '\\';
    dos += comps[i];
    if (!app.fs.DirExists(dos) && app.fs.MakeDir(dos, 0700) != 0) return {};
  }
  if (dos.back() != '\\') dos += '\\';
  return dos;
}

// A name of its own for each Maildir: its folder's name and a hash of its whole path.
std::string CacheBase(const std::string& host) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : host) h = (h ^ c) * 1099511628211ull;
  std::string name;
  const size_t cut = host.find_last_of('/');
  for (char c : host.substr(cut == std::string::npos ? 0 : cut + 1))
    if (name.size() < 24 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
      name += c;
  static const char* const kHex = "0123456789abcdef";
  std::string hex;
  for (int i = 15; i >= 0; --i) hex += kHex[(h >> (4 * i)) & 15];
  return "maildir-" + name + "-" + hex;
}

// A message the cache knows: its place and time, and its index entry.
struct Known {
  MaildirMessage m;
  std::string line1, line2;
};

bool ReadAll(App& app, const std::string& name, std::string& out) {
  out.clear();
  DosFile f;
  if (name.empty() || app.fs.Open(name, OpenMode::Read, f) != 0) return false;
  out.resize(size_t(f.Length()));
  size_t got = 0;
  return out.empty() || (f.ReadAt(1, out.data(), out.size(), got) == 0 && got == out.size());
}

// The cached list and index, when they belong together and to this Maildir.
std::vector<Known> LoadCache(App& app) {
  const MaildirState& md = app.maildir;
  std::vector<Known> known;
  std::string list, index;
  if (!ReadAll(app, md.list, list) || !ReadAll(app, md.index, index)) return known;
  std::string_view v(list);
  size_t eol = v.find('\n');
  if (eol == std::string_view::npos || v.substr(0, eol) != kListHead + md.host) return known;
  v.remove_prefix(eol + 1);
  while (!v.empty()) {
    eol = v.find('\n');
    if (eol == std::string_view::npos) return {};
    std::string_view line = v.substr(0, eol);
    v.remove_prefix(eol + 1);
    const size_t a = line.find(' '), b = a == std::string_view::npos ? a : line.find(' ', a + 1);
    if (b == std::string_view::npos) return {};
    Known k;
    k.m.time = LeadingNumber(line.substr(0, a));
    k.m.sub = std::string(line.substr(a + 1, b - a - 1));
    k.m.name = std::string(line.substr(b + 1));
    known.push_back(std::move(k));
  }
  if (int64_t(index.size()) != kIndexLine + kIndexEntry * int64_t(known.size())) return {};
  for (size_t i = 0; i < known.size(); ++i) {
    const size_t at = size_t(EntryPosition(int(i) + 1) - 1);
    known[i].line1 = index.substr(at, 80);
    known[i].line2 = index.substr(at + size_t(kIndexLine), 80);
  }
  return known;
}

void Notice(App& app, const std::string& text) {
  ErrorBeep(app);
  StatusPrompt(app);
  app.con.Write(text);
  app.con.WaitKey();
  TextColors(app);
}

// Writes a whole cache file through a work file, so a reader never sees half of one.
bool WriteCacheFile(App& app, const std::string& name, const std::string& bytes) {
  WorkFile w;
  if (app.fs.CreateWork(name, "kovalin-", name, w) != 0) return false;
  if (w.file.Append(bytes) != 0 || app.fs.PutInPlace(w, name, true) != 0) {
    app.fs.DropWork(w);
    return false;
  }
  return true;
}

}  // namespace

std::string UniquePart(std::string_view name) {
  return std::string(name.substr(0, name.find(':')));
}

std::string FlagsOf(std::string_view name) {
  const size_t colon = name.find(':');
  if (colon == std::string_view::npos || name.substr(colon, 3) != ":2,") return {};
  return std::string(name.substr(colon + 3));
}

std::string WithFlags(std::string_view name, std::string_view flags) {
  std::string f(flags);
  std::sort(f.begin(), f.end());
  f.erase(std::unique(f.begin(), f.end()), f.end());
  return UniquePart(name) + ":2," + f;
}

int64_t NameTime(std::string_view name) {
  size_t i = 0;
  while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
  if (i == 0 || i > 18 || i >= name.size() || name[i] != '.') return 0;
  return LeadingNumber(name.substr(0, i));
}

int64_t NameMicros(std::string_view name) {
  const size_t dot = name.find('.');
  if (NameTime(name) == 0 || dot + 1 >= name.size() || name[dot + 1] != 'M') return 0;
  size_t i = dot + 2, n = 0;
  while (i + n < name.size() && n < 7 && name[i + n] >= '0' && name[i + n] <= '9') ++n;
  return n == 0 ? 0 : LeadingNumber(name.substr(i, n));
}

bool IsMaildir(App& app, const std::string& dos_dir) {
  if (dos_dir.empty() || HasWildcard(dos_dir)) return false;
  std::string d = dos_dir;
  while (d.size() > 3 && d.back() == '\\') d.pop_back();
  if (!app.fs.DirExists(d)) return false;
  if (d.back() != '\\') d += '\\';
  for (const char* sub : {"cur", "new", "tmp"})
    if (!app.fs.DirExists(d + sub)) return false;
  return true;
}

std::string MaildirAround(App& app, const std::string& dos_file) {
  const size_t cut = dos_file.find_last_of("\\");
  if (cut == std::string::npos) return {};
  const std::string folder = dos_file.substr(0, cut);
  const size_t up = folder.find_last_of("\\");
  if (up == std::string::npos) return {};
  const std::string sub = Upper(folder.substr(up + 1));
  if (sub != "CUR" && sub != "NEW" && sub != "TMP") return {};
  const std::string maildir = folder.substr(0, up);
  return IsMaildir(app, maildir) ? maildir : std::string();
}

void StartMaildir(App& app, const std::string& dir) {
  Shared& s = app.s;
  std::string d = dir;
  while (d.size() > 3 && d.back() == '\\') d.pop_back();
  s.SourceFile = d;
  s.SeriesPath = d + "\\";
  s.SeriesActive = 1;
  s.SeriesKind = kMaildirSeries;
  if (!app.maildir.open) app.maildir.mode_before = s.ReadingMode;
  s.ReadingMode = Mode::FileSeries;
  s.BrowseSpec = d;
  SplitPath(app);  // CurrentPath: the folder the Maildir is in
  s.BrowseSpec.clear();
  app.maildir.open = true;
}

void EndMaildir(App& app) {
  if (!app.maildir.open) return;
  Shared& s = app.s;
  app.maildir.open = false;
  app.maildir.msgs.assign(1, MaildirMessage{});
  s.SeriesActive = 0;
  s.SeriesKind = 0;
  if (s.ReadingMode == Mode::FileSeries) s.ReadingMode = app.maildir.mode_before;
}

bool MaildirSource(const App& app) {
  return app.maildir.open && app.s.ReadingMode == Mode::FileSeries;
}

std::string MaildirMemberName(const App& app, int k) {
  if (k < 1 || k >= int(app.maildir.msgs.size())) return {};
  const MaildirMessage& m = app.maildir.msgs[size_t(k)];
  if (!app.fs.FileExists(Path(app, m))) FindAgain(app, k);
  return m.sub + "\\" + m.name;
}

CheckResult MaildirCheck(App& app) {
  Shared& s = app.s;
  MaildirState& md = app.maildir;
  s.ReloadState = 0;
  s.IndexPresent = 0;
  s.SourceSize = 0;
  s.LfOnly = 0;
  s.HeaderSeen = 1;  // every item is a mail
  s.CurrentItem = 1;
  md.host.clear();
  app.fs.Resolve(s.SourceFile, md.host);
  const std::string folder = CacheFolder(app);
  const std::string base = CacheBase(md.host);
  md.index = folder.empty() ? "" : folder + base + ".idx";
  md.list = folder.empty() ? "" : folder + base + ".lst";
  s.IndexFileName = md.index;

  // What new/ and cur/ hold now, by unique part.
  std::unordered_map<std::string, MaildirMessage> present;
  std::vector<DosFs::HostName> names;
  size_t unreadable = 0;
  for (const char* sub : {"new", "cur"}) {
    if (app.fs.ListHostNames(s.SeriesPath + sub, names) != 0) continue;
    for (auto& h : names) {
      if (!h.dir && !h.name.empty() && h.name[0] != '.' && !SafeName(h.name)) ++unreadable;
      if (!Usable(h)) continue;
      MaildirMessage m{sub, std::move(h.name), 0};
      present.emplace(UniquePart(m.name), std::move(m));  // a second copy of one message is left out
    }
  }

  // The cached messages still there keep their entries, at their new places.
  std::vector<Known> items;
  bool changed = false;
  for (Known& k : LoadCache(app)) {
    auto it = present.find(UniquePart(k.m.name));
    if (it == present.end()) {
      changed = true;
      continue;
    }
    if (it->second.sub != k.m.sub || it->second.name != k.m.name) changed = true;
    k.m.sub = it->second.sub;
    k.m.name = it->second.name;
    present.erase(it);
    items.push_back(std::move(k));
  }
  // Messages not seen before, by delivery time.
  std::vector<Known> fresh;
  for (auto& [uniq, m] : present) {
    Known k;
    k.m = std::move(m);
    k.m.time = NameTime(k.m.name);
    if (k.m.time == 0) app.fs.FileTime(Path(app, k.m), k.m.time);
    fresh.push_back(std::move(k));
  }
  // Within one second the microseconds a name carries ("sec.M<usec>...") tell.
  auto older = [](const Known& a, const Known& b) {
    if (a.m.time != b.m.time) return a.m.time < b.m.time;
    const int64_t ua = NameMicros(a.m.name), ub = NameMicros(b.m.name);
    return ua != ub ? ua < ub : a.m.name < b.m.name;
  };
  std::sort(fresh.begin(), fresh.end(), older);
  const size_t kept = items.size();
  for (Known& k : fresh) items.push_back(std::move(k));
  std::inplace_merge(items.begin(), items.begin() + std::ptrdiff_t(kept), items.end(), older);

  const size_t limit = size_t(std::max(0, s.MaxItems));
  if (items.size() > limit) {
    // The notice fits the status row; it names the setting when that raises the limit.
    const bool setting = s.MaxItems < kMostItems;
    Notice(app, "More than " + std::to_string(limit) + " messages: " +
                    (setting ? "newest not read - raise 'large' in KVL-CONF.KVL [key]"
                             : "the newest are not read  [any key]"));
    items.resize(limit);
  }

  // Only the new messages are read; one that cannot be read is left out this time.
  std::vector<size_t> to_scan;
  md.msgs.assign(1, MaildirMessage{});
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i].line1.empty()) continue;
    to_scan.push_back(i);
    md.msgs.push_back(items[i].m);
  }
  if (!to_scan.empty()) {
    changed = true;
    // The scanner reads series members 1..count; their names come from md.msgs.
    app.series.count = int(to_scan.size());
    app.series.names.assign(to_scan.size() + 1, std::string());
    app.items.Recreate(int(to_scan.size()));
    s.CurrentItem = 1;
    size_t n = 0;
    Scan(app, 1, [&](const std::string& a, const std::string& b) {
      if (n < to_scan.size()) {
        items[to_scan[n]].line1 = a;
        items[to_scan[n]].line2 = b;
      }
      ++n;
    });
    app.series.count = 0;
    app.series.names.clear();
    s.HeaderSeen = 1;
    for (size_t k = 0; k < to_scan.size(); ++k) {
      Known& it = items[to_scan[k]];
      it.m = md.msgs[k + 1];  // where the scan found it, moved meanwhile or not
      // No line read: an empty file, or one that cannot be opened.
      if (!it.line2.empty() && Trim(it.line2.substr(5, 5)) == "0" && app.fs.TestFile(Path(app, it.m)) != 0) {
        it.line1.clear();
        ++unreadable;
      }
    }
  }
  items.erase(std::remove_if(items.begin(), items.end(), [](const Known& k) { return k.line1.empty(); }),
              items.end());
  if (unreadable > 0)
    Notice(app, std::to_string(unreadable) + " message file(s) cannot be read: left out [any key]");

  const int count = int(items.size());
  if (count == 0) {
    Notice(app, "No message in Maildir " + s.SourceFile + " [any key]");
    CloseSource(app);
    s.SourceFile.clear();
    s.BrowseSpec = s.CurrentPath + "*.*";
    s.PendingAction = 0;
    return CheckResult::Leave;
  }

  app.items.RecreateUpTo(std::max(s.MaxItems, count));
  app.items.Room(count);
  md.msgs.assign(1, MaildirMessage{});
  std::string list = kListHead + md.host + "\n";
  std::string index = PadEntry("**** Maildir " + s.SourceFile) + "\r\n";
  for (int k = 1; k <= count; ++k) {
    Known& it = items[size_t(k) - 1];
    const int mark = MarkFromFlags(FlagsOf(it.m.name));
    std::string l1 = it.line1, l2 = it.line2;
    if (l1.substr(9, 3) != MarkText(mark)) changed = true;
    l1.replace(0, 8, ZeroPadded(1, 8));
    l1.replace(9, 3, MarkText(mark));
    const std::string number = EntryNumberText(k);
    if (l2.substr(0, 4) != number) changed = true;
    l2.replace(0, 4, number);
    index += l1 + "\r\n" + l2 + "\r\n";
    list += std::to_string(it.m.time) + " " + it.m.sub + " " + it.m.name + "\n";
    app.items.start[size_t(k)] = 1;
    app.items.mark[size_t(k)] = int16_t(mark);
    md.msgs.push_back(std::move(it.m));
  }
  s.ItemCount = count;
  s.CurrentItem = 1;
  if (!md.index.empty()) {
    std::string current;
    bool ok = true;
    if (changed || !ReadAll(app, md.index, current) || current != index)
      ok = WriteCacheFile(app, md.index, index) && WriteCacheFile(app, md.list, list);
    s.IndexPresent = ok ? 1 : 0;
    if (!ok) s.IndexFileName.clear();
  }
  if (!s.IndexPresent) s.IndexFileName.clear();
  if (s.JumpMode == 1 && s.IndexPresent) s.JumpMode = 2;
  return CheckResult::Read;
}

void StoreMaildirFlags(App& app) {
  const Shared& s = app.s;
  const int n = std::min({s.ItemCount, app.items.Capacity(), int(app.maildir.msgs.size()) - 1});
  int failed = 0;
  for (int k = 1; k <= n; ++k) {
    const int mark = app.items.mark[size_t(k)];
    const MaildirMessage& m = app.maildir.msgs[size_t(k)];
    if (MarkFromFlags(FlagsOf(m.name)) == mark && (m.sub == "cur" || mark == 0)) continue;
    if (!ApplyFlags(app, k, [mark](const std::string& f) { return FlagsForMark(f, mark); }))
      ++failed;
  }
  if (failed > 0) ErrorBeep(app);
}

void MarkMaildirSeen(App& app) {
  const int k = app.s.CurrentItem;
  if (k < 1 || k >= int(app.maildir.msgs.size())) return;
  const MaildirMessage& m = app.maildir.msgs[size_t(k)];
  if (m.sub == "cur" && FlagsOf(m.name).find('S') != std::string::npos) return;
  ApplyFlags(app, k, [](const std::string& f) { return f + "S"; });
}

int DeleteMarkedMessages(App& app) {
  const Shared& s = app.s;
  const int n = std::min({s.ItemCount, app.items.Capacity(), int(app.maildir.msgs.size()) - 1});
  int failed = 0;
  for (int k = 1; k <= n; ++k) {
    if (app.items.mark[size_t(k)] != 1) continue;
    int rc = app.fs.Delete(Path(app, app.maildir.msgs[size_t(k)]));
    if ((rc == err::kFileNotFound || rc == err::kPathNotFound) && FindAgain(app, k))
      rc = app.fs.Delete(Path(app, app.maildir.msgs[size_t(k)]));
    // Gone already is as good as deleted.
    if (rc != 0 && rc != err::kFileNotFound && rc != err::kPathNotFound) ++failed;
  }
  app.fs.SyncDirOf(s.SeriesPath + "cur\\x");
  return failed;
}

int DeliverToMaildir(App& app, const std::string& dir, DosFile& in, int64_t from, int64_t to,
                     std::string& made) {
  static unsigned counter = 0;
  std::string d = dir;
  if (d.back() != '\\') d += '\\';
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0) std::snprintf(host, sizeof host, "localhost");
  // Only characters every part of the program takes as part of a name.
  std::string h;
  for (const char* p = host; *p; ++p)
    h += (std::isalnum(static_cast<unsigned char>(*p)) || *p == '-' || *p == '_') ? *p : '_';
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto sec = std::chrono::duration_cast<std::chrono::seconds>(now).count();
    const auto usec = std::chrono::duration_cast<std::chrono::microseconds>(now).count() % 1000000;
    const std::string name = std::to_string(sec) + ".M" + std::to_string(usec) + "P" +
                             std::to_string(getpid()) + "Q" + std::to_string(++counter) + "." + h;
    const std::string tmp = d + "tmp\\" + name, fresh = d + "new\\" + name;
    FileId id;
    if (app.fs.Identity(tmp, id) == 0 || app.fs.Identity(fresh, id) == 0) continue;
    DosFile out;
    if (int rc = app.fs.Open(tmp, OpenMode::Write, out)) return rc;
    int64_t copied = 0;
    int rc = out.AppendFrom(in, from, to - from, copied);
    if (rc == 0 && copied != to - from) rc = err::kDeviceIo;
    if (rc == 0) rc = out.Sync();
    if (int c = out.Close(); rc == 0) rc = c;
    if (rc == 0) rc = app.fs.Rename(tmp, fresh);
    if (rc == 0) {
      app.fs.SyncDirOf(fresh);
      made = fresh;
      return 0;
    }
    app.fs.Delete(tmp);
    if (rc != err::kFileExists) return rc;
  }
  return err::kFileExists;
}

}  // namespace kv
