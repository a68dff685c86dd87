#include "platform/dos_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <ctime>

namespace kv {

namespace {

// ASCII letters only, whatever the locale: the bytes of a UTF-8 name stay as they are and must
// match exactly.
char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  return true;
}

std::string UpperText(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = UpperChar(c);
  return u;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Characters DOS allows in a name part besides letters and digits.
bool Is83Char(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  // strchr also finds the terminating NUL of its text, hence the separate test that turns a NUL
  // byte down.
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != 0;
}

std::string JoinHost(const std::string& dir, std::string_view name) {
  std::string p = dir;
  // The root "/" already ends in a slash, so it joins with "a" to "/a" and not "//a".
  if (p.empty() || p.back() != '/') p += '/';
  p += name;
  return p;
}

std::vector<std::string> SplitHost(std::string_view path) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    size_t j = i;
    while (j < path.size() && path[j] != '/') ++j;
    if (j > i) out.emplace_back(path.substr(i, j - i));
    i = j;
  }
  return out;
}

// Names of a host directory without "." and "..", sorted; false when it cannot be read.
bool ListDir(const std::string& dir, std::vector<std::string>& names) {
  names.clear();
  DIR* d = opendir(dir.c_str());
  // errno still holds the reason from opendir here, and FindAll turns it into a DOS error. Nothing
  // that could change it may come before this return.
  if (!d) return false;
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names.emplace_back(e->d_name);
  }
  closedir(d);
  // readdir gives no fixed order. Sorting makes listings repeatable and settles which of several
  // names differing only in case is met first.
  std::sort(names.begin(), names.end());
  return true;
}

// Names starting with a dot are left out, so they do not show in listings and get no alias.
std::vector<std::string> Visible(const std::vector<std::string>& names) {
  std::vector<std::string> v;
  v.reserve(names.size());
  for (const auto& n : names)
    if (!n.empty() && n[0] != '.') v.push_back(n);
  return v;
}

// The name a directory listing shows for one host entry of `dir`.
std::string DosNameIn(const std::string& dir, const std::string& host_name) {
  if (host_name.empty() || host_name[0] == '.' || IsValid83(host_name)) return host_name;
  // The whole folder is needed for one name, because an alias that clashes with a neighbour gets
  // another variant. An unreadable folder leaves the host name as it is.
  std::vector<std::string> names;
  if (!ListDir(dir, names)) return host_name;
  auto aliases = MakeAliases(Visible(names));
  auto it = aliases.find(host_name);
  return it == aliases.end() ? host_name : it->second;
}

// Looks a DOS name component up in a host directory: exact, without regard to case,
// then as an alias; an index name only by its exact spelling (or alias).
// host_name/dos_name receive the entry's host and listed names.
bool LookUp(const std::string& dir, std::string_view comp, std::string& host_name,
            std::string& dos_name, bool listed) {
  struct stat st;
  if (lstat(JoinHost(dir, comp).c_str(), &st) == 0) {
    host_name = std::string(comp);
    // The listed name of a long name costs a listing of its folder: only when asked.
    dos_name = listed ? DosNameIn(dir, host_name) : host_name;
    return true;
  }
  std::vector<std::string> names;
  if (!ListDir(dir, names)) return false;
  const bool exact = IsIndexName(comp);
  auto same = [exact, comp](std::string_view name) {
    return exact ? name == comp : EqualNoCase(name, comp);
  };
  if (!exact) {
    for (const auto& n : names) {
      if (same(n)) {
        host_name = n;
        dos_name = DosNameIn(dir, n);
        return true;
      }
    }
  }
  for (const auto& [long_name, alias] : MakeAliases(Visible(names))) {
    if (same(alias)) {
      host_name = long_name;
      dos_name = alias;
      return true;
    }
  }
  return false;
}

bool IsDir(const std::string& host) {
  struct stat st;
  return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// What the permission bits allow the process as an ordinary user: `want` is
// S_IROTH, S_IWOTH or S_IXOTH, taken from the owner, group or other bits.
bool BitsAllow(const struct stat& st, mode_t want) {
  // The first class that fits decides, as in the kernel: an owner without the read bit is refused
  // even where others may read. The shift turns the "other" bit into the owner's, 04 into 0400.
  if (st.st_uid == geteuid()) return (st.st_mode & (want << 6)) != 0;
  if (st.st_gid == getegid()) return (st.st_mode & (want << 3)) != 0;
  return (st.st_mode & want) != 0;
}

// Whether opening `host` for `mode` passes those bits (a new file: its folder's).
bool OpenAllowed(const std::string& host, OpenMode mode) {
  struct stat st;
  if (stat(host.c_str(), &st) == 0)  // every mode opens for reading, all but Read for writing
    return BitsAllow(st, S_IROTH) && (mode == OpenMode::Read || BitsAllow(st, S_IWOTH));
  // A file that does not exist yet is judged by its folder, which must allow both writing and
  // searching. For "/a" the cut is at 0 and the folder is "/", not an empty path.
  size_t cut = host.find_last_of('/');
  std::string dir = cut == std::string::npos ? "." : cut == 0 ? "/" : host.substr(0, cut);
  return stat(dir.c_str(), &st) == 0 && BitsAllow(st, S_IWOTH) && BitsAllow(st, S_IXOTH);
}

// 8.3 name in the 11-byte form of a directory entry: root padded to 8, extension to 3.
// In a pattern "*" fills the rest of its part with "?".
void ToFcb(std::string_view s, char out[11], bool pattern) {
  std::memset(out, ' ', 11);
  // Split at a dot, these two would lose their dots and look like an empty name; a directory entry
  // holds them as they are.
  if (!pattern && (s == "." || s == "..")) {
    std::memcpy(out, s.data(), s.size());
    return;
  }
  size_t dot = pattern ? s.find('.') : s.rfind('.');
  std::string_view root = s.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
  auto fill = [pattern](std::string_view part, char* dst, size_t n) {
    for (size_t i = 0; i < part.size() && i < n; ++i) {
      if (pattern && part[i] == '*') {
        std::memset(dst + i, '?', n - i);
        return;
      }
      dst[i] = UpperChar(part[i]);
    }
  };
  fill(root, out, 8);
  fill(ext, out + 8, 3);
}

}  // namespace

bool HasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

namespace {
// One hook serves the whole process. Null means that nobody is told, and setting a new hook
// replaces the one before.
DiskChangeHook disk_change_hook = nullptr;
}  // namespace

void SetDiskChangeHook(DiskChangeHook hook) { disk_change_hook = hook; }

void NoteDiskChange() {
  if (disk_change_hook) disk_change_hook();
}

// Call this only after a failure and before anything else can change errno: a value not listed, 0
// included, comes back as a device error.
int DosError(int e) {
  switch (e) {
    case ENOENT: return err::kFileNotFound;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return err::kPathNotFound;
    case EACCES: case EPERM: case EROFS: case ETXTBSY: return err::kAccessDenied;
    case EISDIR: case EEXIST: case ENOTEMPTY: case EBUSY: case EBADF: return err::kPermission;
    case ENOSPC: case EDQUOT: case EFBIG: return err::kDiskFull;
    case EXDEV: return err::kRenameAcrossDisks;
    case ENXIO: case ENODEV: case ENOMEDIUM: return err::kDriveNotReady;
    default: return err::kDeviceIo;
  }
}

// ---------------------------------------------------------------------------------
// Names

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  // Since "?" also matches padding, "*.*" finds "README" and "A?.TXT" finds "A.TXT". A lone "*"
  // leaves the extension blank and so matches only names without one.
  if (pattern.empty() || name.empty()) return false;
  char p[11], n[11];
  ToFcb(pattern, p, true);
  ToFcb(name, n, false);
  for (int i = 0; i < 11; ++i)
    if (p[i] != '?' && p[i] != n[i]) return false;
  return true;
}

// Either case is accepted. A trailing dot, a leading dot and a second dot all fail, so "A.", ".A"
// and "A.B.C" are treated as long names.
bool IsValid83(std::string_view name) {
  size_t dot = name.find('.');
  std::string_view root = name.substr(0, dot);
  std::string_view ext;
  if (dot != std::string_view::npos) {
    ext = name.substr(dot + 1);
    if (ext.empty() || ext.size() > 3 || ext.find('.') != std::string_view::npos) return false;
  }
  if (root.empty() || root.size() > 8) return false;
  for (unsigned char c : root)
    if (!Is83Char(c)) return false;
  for (unsigned char c : ext)
    if (!Is83Char(c)) return false;
  return true;
}

namespace {

// Length of the UTF-8 sequence at s[i], or 1 for a byte that starts none: a name
// written in UTF-8 gets one stand-in per character, whatever its byte count.
size_t CharLength(std::string_view s, size_t i) {
  unsigned char c = uint8_t(s[i]);
  // Bytes that cannot start a sequence count as one character each, and so does a sequence cut
  // short by the end of the text or broken by a wrong byte. The result is never 0, so callers
  // always move on.
  size_t n = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 1;
  if (c >= 0xf5 || i + n > s.size()) return 1;
  for (size_t k = 1; k < n; ++k)
    if ((uint8_t(s[i + k]) & 0xc0) != 0x80) return 1;
  return n;
}

// The first `limit` characters of a name part as DOS allows them: upper case, blanks
// and dots dropped, any other character (one UTF-8 sequence counts as one) as "_".
std::string AliasPart(std::string_view part, size_t limit) {
  std::string out;
  // The limit counts characters written, not read: "a b" with limit 2 gives "AB", the blank using
  // up no place.
  for (size_t i = 0; i < part.size() && out.size() < limit;) {
    size_t n = CharLength(part, i);
    unsigned char c = uint8_t(part[i]);
    if (n == 1 && (c == ' ' || c == '.')) {
      ++i;
      continue;
    }
    out += n == 1 && Is83Char(c) ? UpperChar(char(c)) : '_';
    i += n;
  }
  return out;
}

// Five characters 0-9A-Z from a hash of the whole long name; variant 0 is the
// alias, later variants serve only a clash within one directory.
std::string AliasHash(std::string_view name, int variant) {
  // The hash depends on nothing but the name and the variant, so a name keeps its alias between
  // runs and between folders unless it clashes. Any change to the steps or constants gives every
  // long name a new alias.
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  auto mix = [&h](unsigned char c) { h = (h ^ c) * 1099511628211ull; };
  for (unsigned char c : name) mix(c);
  // Variant 0 adds no byte, variant 1 adds one, and 256 or more adds further bytes, low one first.
  for (int v = variant; v > 0; v /= 256) mix(uint8_t(v % 256));
  h ^= h >> 33;  // spread the bits before the remainder is taken
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string out(5, '0');
  // Five base-36 digits hold 60,466,176 values. The loop below fills them from the right, with
  // leading zeros kept from the initial text.
  h %= 36ull * 36 * 36 * 36 * 36;
  for (int i = 4; i >= 0; --i, h /= 36) out[size_t(i)] = digits[h % 36];
  return out;
}

}  // namespace

bool IsIndexName(std::string_view name) {
  if (!IsValid83(name)) return false;
  size_t dot = name.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view ext = name.substr(dot + 1);
  // "MAIL.IDX" and "A.1_X" are index names; "mail.idx" is not, as the extension is compared in
  // upper case only.
  return ext == "IDX" || (ext.size() == 3 && ext.substr(1) == "_X");
}

// Two characters of the root, "~" and five hash characters make eight, so the result is a valid
// 8.3 name: "My Letter.html" becomes "MY~", five characters and ".HTM". The hash takes in the
// whole name, which keeps names with the same beginning apart.
std::string AliasFor(std::string_view long_name, int variant) {
  std::string_view sv = long_name;
  size_t first = sv.find_first_not_of('.');
  sv.remove_prefix(first == std::string_view::npos ? sv.size() : first);
  size_t dot = sv.rfind('.');
  std::string root = AliasPart(sv.substr(0, dot), 2);
  std::string ext = dot == std::string_view::npos ? "" : AliasPart(sv.substr(dot + 1), 3);
  // Nothing is left of a root made of dots or blanks only, and one "_" stands in for it.
  if (root.empty()) root = "_";
  std::string alias = root + "~" + AliasHash(long_name, variant);
  if (!ext.empty()) alias += "." + ext;
  return alias;
}

// Real 8.3 names are entered first and keep their own spelling, so an alias never hides a file of
// that name. The long names follow in sorted order, which makes the result independent of the
// order of the input.
std::map<std::string, std::string> MakeAliases(const std::vector<std::string>& host_names) {
  std::map<std::string, std::string> out;
  std::vector<std::string> longs;
  std::set<std::string> taken;  // upper case: real 8.3 names and aliases handed out
  for (const auto& n : host_names) {
    if (IsValid83(n)) {
      out[n] = n;
      // Aliases are upper case and lookups ignore case, so a real name in lower case must block
      // the same alias too.
      taken.insert(UpperText(n));
    } else if (!n.empty()) {
      longs.push_back(n);
    }
  }
  std::sort(longs.begin(), longs.end());
  longs.erase(std::unique(longs.begin(), longs.end()), longs.end());
  for (const auto& n : longs) {
    // On a clash the name earlier in sort order keeps the lower variant and the later one tries
    // the next. Adding or removing such a neighbour can therefore change an alias.
    for (int variant = 0;; ++variant) {
      std::string alias = AliasFor(n, variant);
      if (taken.insert(alias).second) {
        out[n] = std::move(alias);
        break;
      }
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------
// DosFile

DosFile::~DosFile() { Close(); }

// The source gives up the descriptor, as its destructor would otherwise close the file under the
// new owner.
DosFile::DosFile(DosFile&& o) noexcept : fd_(o.fd_), pending_(std::move(o.pending_)) { o.fd_ = -1; }

DosFile& DosFile::operator=(DosFile&& o) noexcept {
  if (this != &o) {
    // Held bytes of the file owned so far are written out first. The result is not passed on, so a
    // caller who needs it calls Close before assigning.
    Close();
    fd_ = o.fd_;
    pending_ = std::move(o.pending_);
    o.fd_ = -1;
  }
  return *this;
}

// Reports the first failure, be it from the flush or from the close. The descriptor is given up in
// either case, so a second call does nothing and returns 0.
int DosFile::Close() {
  if (fd_ < 0) return 0;
  int rc = Flush();
  if (::close(fd_) != 0 && rc == 0) rc = DosError(errno);
  fd_ = -1;
  return rc;
}

int DosFile::Flush() {
  if (pending_.empty()) return 0;
  NoteDiskChange();
  struct stat st;
  if (fstat(fd_, &st) != 0) return DosError(errno);
  const char* p = pending_.data();
  size_t left = pending_.size();
  // The end is taken from the file at the moment of writing, so bytes that came in since the
  // Append calls are not overwritten. pwrite may take less than asked, hence the loop.
  off_t at = st.st_size;
  while (left > 0) {
    ssize_t w = ::pwrite(fd_, p, left, at);
    if (w < 0) {
      if (errno == EINTR) continue;
      int rc = DosError(errno);
      // The held bytes are dropped on failure, though a part may be in the file already. A later
      // Flush or Close does not write them again, so the error returned here is the only sign of
      // the loss.
      pending_.clear();
      return rc;
    }
    p += w;
    at += w;
    left -= size_t(w);
  }
  pending_.clear();
  return 0;
}

int64_t DosFile::Length() const {
  if (fd_ < 0) return 0;
  struct stat st;
  if (fstat(fd_, &st) != 0) return 0;
  // Counts the held bytes as well, so callers see the length the file will have after the flush.
  return int64_t(st.st_size) + int64_t(pending_.size());
}

// Positions count from 1, so position 1 is offset 0, and anything lower is taken as 1. Reaching
// the end is no error: the call returns 0 with got below n. After a failure got tells how many
// bytes arrived before it.
int DosFile::ReadAt(int64_t pos, void* buf, size_t n, size_t& got) {
  got = 0;
  if (fd_ < 0) return err::kPermission;
  // Bytes appended but still held would be missing from what is read.
  if (int rc = Flush()) return rc;
  if (pos < 1) pos = 1;
  char* p = static_cast<char*>(buf);
  while (got < n) {
    ssize_t r = ::pread(fd_, p + got, n - got, off_t(pos - 1 + int64_t(got)));
    if (r < 0) {
      if (errno == EINTR) continue;
      return DosError(errno);
    }
    if (r == 0) break;
    got += size_t(r);
  }
  return 0;
}

int DosFile::WriteAt(int64_t pos, std::string_view data) {
  if (fd_ < 0) return err::kPermission;
  // The held bytes belong before this write. With 100 bytes in the file and 20 held, a write at
  // position 121 without the flush would leave a gap at offsets 100 to 119 and put the held bytes
  // behind the new data.
  if (int rc = Flush()) return rc;
  NoteDiskChange();
  if (pos < 1) pos = 1;
  size_t done = 0;
  while (done < data.size()) {
    ssize_t w = ::pwrite(fd_, data.data() + done, data.size() - done, off_t(pos - 1 + int64_t(done)));
    if (w < 0) {
      if (errno == EINTR) continue;
      return DosError(errno);
    }
    done += size_t(w);
  }
  return 0;
}

// Collects small pieces and writes them in one go. An error returned here can therefore concern
// bytes of earlier calls.
int DosFile::Append(std::string_view data) {
  if (fd_ < 0) return err::kPermission;
  constexpr size_t kHold = 1 << 16;
  // With 65,000 bytes held, 1,000 more would pass 65,536: the old ones are written and the new
  // ones held.
  if (pending_.size() + data.size() > kHold) {
    if (int rc = Flush()) return rc;
    if (data.size() > kHold) {
      struct stat st;
      if (fstat(fd_, &st) != 0) return DosError(errno);
      // A piece larger than the buffer goes straight to the file. The flush above has emptied the
      // buffer, so the size is the true end, and + 1 turns it into a position counted from 1.
      return WriteAt(int64_t(st.st_size) + 1, data);
    }
  }
  pending_.append(data);
  return 0;
}

int DosFile::WriteLine(std::string_view line) {
  if (int rc = Append(line)) return rc;
  return Append("\r\n");
}

int DosFile::Sync() {
  if (fd_ < 0) return err::kPermission;
  if (int rc = Flush()) return rc;
  // EINVAL means that this kind of file cannot be synced, as with some devices, and is no failure.
  if (::fsync(fd_) != 0 && errno != EINVAL) return DosError(errno);
  return 0;
}

// ---------------------------------------------------------------------------------
// DosFs: drives and names

struct DosFs::Resolved {
  char drive = 'C';
  std::string host;              // host path
  std::vector<std::string> dos;  // listed names of the components below the root
  // When false, host still names the place where the entry would be created, under the spelling
  // typed.
  bool exists = false;           // the last component exists
};

struct DosFs::Search {
  // A snapshot taken by FindFirst: deleting or creating files while FindNext steps through it does
  // not shift the results.
  std::vector<FindEntry> entries;
  size_t next = 0;
};

static std::string TrimHostDir(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

DosFs::DosFs() {
  // Set before the environment is read, so an entry for C there replaces it.
  drives_['C'] = "/";
  if (const char* env = std::getenv("KOVALIN_DRIVES")) {
    // Takes items such as "C=/srv/dos;D:=/home", the colon after the letter being optional. An
    // item without "=", with an empty folder or with anything but one letter is skipped, and the
    // rest still count.
    std::string_view s = env;
    while (!s.empty()) {
      size_t semi = s.find(';');
      std::string_view item = s.substr(0, semi);
      s = semi == std::string_view::npos ? std::string_view() : s.substr(semi + 1);
      size_t eq = item.find('=');
      if (eq == std::string_view::npos) continue;
      std::string_view letter = item.substr(0, eq);
      if (!letter.empty() && letter.back() == ':') letter.remove_suffix(1);
      std::string_view dir = item.substr(eq + 1);
      if (letter.size() != 1 || dir.empty()) continue;
      char l = UpperChar(letter[0]);
      if (l < 'A' || l > 'Z') continue;
      MapDrive(l, std::string(dir));
    }
  }
  char buf[4096];
  if (getcwd(buf, sizeof buf)) {
    // This needs the finished drive table. "C:\A\B" gives drive C and the directory "A\B"; a
    // working folder below no drive gives an empty text and leaves the defaults.
    std::string dos = ToDos(buf);
    if (dos.size() >= 3) {
      current_drive_ = dos[0];
      current_dirs_[dos[0]] = dos.substr(3);
    }
  }
}

DosFs::DosFs(std::map<char, std::string> drives, char current_drive, std::string current_dir)
    : use_env_(false) {
  for (auto& [l, d] : drives) MapDrive(l, d);
  current_drive_ = UpperChar(current_drive);
  while (!current_dir.empty() && IsSeparator(current_dir.front())) current_dir.erase(0, 1);
  std::replace(current_dir.begin(), current_dir.end(), '/', '\\');
  // Stored as SetCurrent does it, without a drive or leading separator and with backslashes. It
  // must follow the MapDrive calls, since each of those forgets the current directory of its
  // letter.
  current_dirs_[current_drive_] = current_dir;
}

void DosFs::MapDrive(char letter, std::string host_dir) {
  letter = UpperChar(letter);
  drives_[letter] = TrimHostDir(std::move(host_dir));
  // The remembered directory belonged to the old host folder, so the newly mapped drive starts at
  // its root.
  current_dirs_.erase(letter);
}

bool DosFs::DriveMapped(char letter) const { return drives_.count(UpperChar(letter)) != 0; }

std::string DosFs::DriveRoot(char letter) const {
  auto it = drives_.find(UpperChar(letter));
  return it == drives_.end() ? std::string() : it->second;
}

std::string DosFs::CurrentDir() const {
  auto it = current_dirs_.find(current_drive_);
  return it == current_dirs_.end() ? std::string() : it->second;
}

int DosFs::ResolveFull(std::string_view dos, Resolved& r, bool listed) const {
  r = Resolved();
  r.drive = current_drive_;
  if (dos.size() >= 2 && dos[1] == ':') {
    r.drive = UpperChar(dos[0]);
    dos.remove_prefix(2);
  }
  auto root = drives_.find(r.drive);
  if (root == drives_.end() || !IsDir(root->second)) return err::kDriveNotReady;

  std::vector<std::string> comps;
  auto split = [&comps](std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
      while (i < s.size() && IsSeparator(s[i])) ++i;
      size_t j = i;
      while (j < s.size() && !IsSeparator(s[j])) ++j;
      if (j > i) comps.emplace_back(s.substr(i, j - i));
      i = j;
    }
  };
  bool absolute = !dos.empty() && IsSeparator(dos.front());
  if (!absolute) {
    auto cur = current_dirs_.find(r.drive);
    if (cur != current_dirs_.end()) split(cur->second);
  }
  split(dos);

  // Walk the components; ".." above the root stays at the root.
  std::vector<std::string> hosts;
  r.exists = true;
  for (size_t i = 0; i < comps.size(); ++i) {
    const std::string& c = comps[i];
    bool last = i + 1 == comps.size();
    if (c == ".") continue;
    if (c == "..") {
      if (!hosts.empty()) {
        hosts.pop_back();
        r.dos.pop_back();
      }
      continue;
    }
    std::string dir = root->second;
    for (const auto& h : hosts) dir = JoinHost(dir, h);
    std::string host_name, dos_name;
    if (!LookUp(dir, c, host_name, dos_name, listed)) {
      if (!last) return err::kPathNotFound;
      host_name = dos_name = c;
      r.exists = false;
    } else if (!last && !IsDir(JoinHost(dir, host_name))) {
      return err::kPathNotFound;
    }
    hosts.push_back(host_name);
    r.dos.push_back(dos_name);
  }
  r.host = root->second;
  for (const auto& h : hosts) r.host = JoinHost(r.host, h);
  return 0;
}

// Success does not mean that the file exists, only that its folder does. On failure host is left
// as it was.
int DosFs::Resolve(std::string_view dos, std::string& host) const {
  Resolved r;
  int rc = ResolveFull(dos, r);
  if (rc == 0) host = r.host;
  return rc;
}

// Works on the text of the path, without following links, and returns "" when no drive covers it.
std::string DosFs::ToDos(std::string_view host) const {
  std::string abs(host);
  if (abs.empty() || abs[0] != '/') {
    char buf[4096];
    if (!getcwd(buf, sizeof buf)) return {};
    abs = JoinHost(buf, abs);
  }
  std::vector<std::string> comps;
  for (auto& c : SplitHost(abs)) {
    if (c == ".") continue;
    if (c == "..") {
      if (!comps.empty()) comps.pop_back();
      continue;
    }
    comps.push_back(c);
  }
  char best = 0;
  size_t best_len = 0;
  for (const auto& [letter, root] : drives_) {
    auto rc = SplitHost(root);
    // Comparing whole components keeps a root "/home/me" from claiming "/home/met". Among the
    // drives that fit the deepest root wins: with C at "/" and D at "/home/me", "/home/me/a.txt"
    // becomes "D:\a.txt". On a tie the first letter stays.
    if (rc.size() > comps.size() || !std::equal(rc.begin(), rc.end(), comps.begin())) continue;
    if (best == 0 || rc.size() > best_len) {
      best = letter;
      best_len = rc.size();
    }
  }
  if (best == 0) return {};
  std::string out = std::string(1, best) + ":\\";
  std::string dir = drives_.at(best);
  for (size_t i = best_len; i < comps.size(); ++i) {
    if (i > best_len) out += '\\';
    // Each part is named from the folder it lies in, so the aliases are those a listing shows. The
    // walk itself goes on with the host name.
    out += DosNameIn(dir, comps[i]);
    dir = JoinHost(dir, comps[i]);
  }
  return out;
}

std::string DosFs::ListedName(std::string_view dos) const {
  Resolved r;
  if (ResolveFull(dos, r, true) == 0 && r.exists && !r.dos.empty()) return r.dos.back();
  size_t cut = dos.find_last_of("\\/:");
  return std::string(cut == std::string_view::npos ? dos : dos.substr(cut + 1));
}

int DosFs::SetCurrent(std::string_view dos_dir) {
  Resolved r;
  if (int rc = ResolveFull(dos_dir, r, true)) return rc;
  if (!r.exists || !IsDir(r.host)) return err::kPathNotFound;
  current_drive_ = r.drive;
  std::string d;
  for (size_t i = 0; i < r.dos.size(); ++i) {
    if (i) d += '\\';
    d += r.dos[i];
  }
  current_dirs_[r.drive] = d;
  return 0;
}

int DosFs::TestFile(std::string_view dos) const {
  Resolved r;
  if (int rc = ResolveFull(dos, r)) return rc;
  struct stat st;
  if (!r.exists || stat(r.host.c_str(), &st) != 0) return err::kFileNotFound;
  // A directory is reported as not found, since callers ask for something they can open and read.
  if (S_ISDIR(st.st_mode)) return err::kFileNotFound;
  if (access(r.host.c_str(), R_OK) != 0) return err::kAccessDenied;
  // access lets the superuser read everything; with this switch the permission bits count for such
  // a process too.
  if (honour_bits_ && !OpenAllowed(r.host, OpenMode::Read)) return err::kAccessDenied;
  return 0;
}

int DosFs::TestDir(std::string_view dos) const {
  Resolved r;
  if (int rc = ResolveFull(dos, r)) return rc;
  if (!r.exists || !IsDir(r.host)) return err::kPathNotFound;
  // A folder that may not be searched is of no use as a path and is reported as if it were
  // missing.
  if (access(r.host.c_str(), X_OK) != 0) return err::kPathNotFound;
  return 0;
}

bool DosFs::FileExists(std::string_view dos) const { return TestFile(dos) == 0; }
bool DosFs::DirExists(std::string_view dos) const { return TestDir(dos) == 0; }

// ---------------------------------------------------------------------------------
// Directory search

int DosFs::ResolveDir(std::string_view dir, std::string& host, bool& at_root) const {
  Resolved r;
  if (int rc = ResolveFull(dir, r)) return rc;
  if (!r.exists || !IsDir(r.host)) return err::kPathNotFound;
  host = r.host;
  // No components are left for a root, however it was written: "C:\A\.." counts as one too.
  at_root = r.dos.empty();
  return 0;
}

// Lists the entries of one folder that match, "." and ".." first, then the rest in sorted order.
// An empty result is an error, so 0 means that there is at least one entry.
int DosFs::FindAll(std::string_view pattern, uint8_t mask, std::vector<FindEntry>& out) const {
  out.clear();
  size_t cut = pattern.find_last_of("\\/");
  std::string_view dir, name;
  if (cut != std::string_view::npos) {
    // The separator stays with the folder: for "\*.TXT" it is all that tells the root from the
    // current directory.
    dir = pattern.substr(0, cut + 1);
    name = pattern.substr(cut + 1);
  } else if (pattern.size() >= 2 && pattern[1] == ':') {
    dir = pattern.substr(0, 2);
    name = pattern.substr(2);
  } else {
    name = pattern;
  }
  if (name.empty()) name = "*.*";
  std::string host;
  bool at_root = false;
  if (int rc = ResolveDir(dir, host, at_root)) return rc;

  std::vector<std::string> names;
  if (!ListDir(host, names)) return DosError(errno);
  std::vector<std::string> visible = Visible(names);
  auto aliases = MakeAliases(visible);
  bool literal = !HasWildcard(name);
  bool exact = literal && IsIndexName(name);
  bool want_dirs = (mask & attr::kDirectory) != 0;

  auto add = [&](const std::string& listed, const std::string& host_name) {
    // Three rules: an index name must match exactly, a wildcard is tested against the listed name
    // only, and a plain name may also be the long host name in any case. Patterns thus see the
    // alias of a long name, not the name.
    if (exact ? host_name != name && listed != name
              : !WildcardMatch(name, listed) && !(literal && EqualNoCase(name, host_name)))
      return;
    struct stat st;
    // stat follows links. An entry that vanished since the listing, or a link without a target, is
    // left out without an error.
    if (stat(JoinHost(host, host_name).c_str(), &st) != 0) return;
    FindEntry e;
    e.name = listed;
    e.mtime = int64_t(st.st_mtime);
    if (S_ISDIR(st.st_mode)) {
      if (!want_dirs) return;
      e.attr = attr::kDirectory;
    } else {
      e.attr = attr::kArchive;
      e.size = uint64_t(st.st_size);
      // Read-only means that nobody has the write bit: 0444 is, 0644 is not, whoever runs the
      // program.
      if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) e.attr |= attr::kReadOnly;
    }
    out.push_back(std::move(e));
  };
  // A root has no parent in DOS terms, and ".." there would show the host folder above the drive.
  if (!at_root) {
    add(".", ".");
    add("..", "..");
  }
  for (const auto& n : visible) add(aliases[n], n);
  return out.empty() ? err::kFileNotFound : 0;
}

int DosFs::ListHostNames(std::string_view dos_dir, std::vector<HostName>& out) const {
  out.clear();
  Resolved r;
  if (int rc = ResolveFull(dos_dir, r)) return rc;
  if (!r.exists) return err::kPathNotFound;
  DIR* d = opendir(r.host.c_str());
  if (!d) return DosError(errno);
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    HostName h;
    h.name = e->d_name;
    if (e->d_type == DT_DIR) {
      h.dir = true;
    } else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      struct stat st;
      h.dir = stat(JoinHost(r.host, h.name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    out.push_back(std::move(h));
  }
  closedir(d);
  return 0;
}

int DosFs::FindFirst(std::string_view pattern, uint8_t mask, FindEntry& out) {
  // There is one search at a time: a new one ends the old, even if it finds nothing, so FindNext
  // cannot go on with stale entries.
  search_ = std::make_shared<Search>();
  if (int rc = FindAll(pattern, mask, search_->entries)) return rc;
  return FindNext(out);
}

int DosFs::FindNext(FindEntry& out) {
  if (!search_ || search_->next >= search_->entries.size()) return err::kFileNotFound;
  out = search_->entries[search_->next++];
  return 0;
}

// ---------------------------------------------------------------------------------
// File operations

int DosFs::FreeSpace(char drive, uint64_t& bytes) const {
  bytes = 0;
  std::string root = DriveRoot(drive);
  if (root.empty()) return err::kDriveNotReady;
  struct statvfs v;
  if (statvfs(root.c_str(), &v) != 0) return err::kDriveNotReady;
  // f_bavail counts the blocks open to ordinary users, leaving out those reserved for the
  // superuser, in units of f_frsize.
  bytes = uint64_t(v.f_bavail) * uint64_t(v.f_frsize);
  return 0;
}

void DosFs::FileDate(std::string_view dos, int& day, int& month, int& year) const {
  day = 0;
  // Month -1 is the sign of failure, left standing when the file or its date cannot be read.
  month = -1;
  year = 0;
  int64_t t = 0;
  int y = 0, m = 0, d = 0;
  if (FileTime(dos, t) != 0 || !LocalDate(t, y, m, d)) return;
  day = d;
  month = m;
  year = y;
}

bool LocalDate(int64_t time, int& year, int& month, int& day) {
  time_t t = time_t(time);
  struct tm lt;
  // The comparison catches a time that does not fit a narrower time_t and would come out as
  // another date.
  if (int64_t(t) != time || !localtime_r(&t, &lt)) return false;
  // Widened first, since tm_year + 1900 can pass the range of int for extreme times.
  const long long y = (long long)lt.tm_year + 1900;
  if (y > INT_MAX) return false;
  year = int(y);
  month = lt.tm_mon + 1;
  day = lt.tm_mday;
  return true;
}

int DosFs::FileTime(std::string_view dos, int64_t& mtime) const {
  Resolved r;
  if (int rc = ResolveFull(dos, r)) return rc;
  struct stat st;
  // A missing last component passes ResolveFull and is caught here, where ENOENT becomes "file not
  // found". Directories have a time too.
  if (stat(r.host.c_str(), &st) != 0) return DosError(errno);
  mtime = int64_t(st.st_mtime);
  return 0;
}

int DosFs::Delete(std::string_view pattern) {
  if (!HasWildcard(pattern)) {
    // One name is one file: "a.txt" must not take "A.TXT" beside it along.
    Resolved r;
    if (int rc = ResolveFull(pattern, r)) return rc;
    struct stat st;
    if (!r.exists || lstat(r.host.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
      return err::kFileNotFound;
    // For a link this removes the link itself, not its target.
    return ::unlink(r.host.c_str()) == 0 ? 0 : DosError(errno);
  }
  std::vector<FindEntry> found;
  // Mask 0 leaves directories out of the result, so a pattern never tries to delete one.
  if (int rc = FindAll(pattern, 0, found)) return rc;
  size_t cut = pattern.find_last_of("\\/");
  std::string dir = cut != std::string_view::npos ? std::string(pattern.substr(0, cut + 1))
                    : (pattern.size() >= 2 && pattern[1] == ':') ? std::string(pattern.substr(0, 2))
                                                                 : std::string();
  int first_error = 0;
  // A file that cannot be deleted does not stop the others; the first error is returned at the
  // end.
  for (const auto& e : found) {
    std::string host;
    int rc = Resolve(dir + e.name, host);
    if (rc == 0) NoteDiskChange();
    if (rc == 0 && ::unlink(host.c_str()) != 0) rc = DosError(errno);
    if (rc && !first_error) first_error = rc;
  }
  return first_error;
}

int DosFs::Rename(std::string_view from, std::string_view to) {
  Resolved a, b;
  if (int rc = ResolveFull(from, a)) return rc;
  if (!a.exists) return err::kFileNotFound;
  if (int rc = ResolveFull(to, b)) return rc;
  struct stat st;
  // lstat looks at the target once more, so an entry that ResolveFull did not report still counts
  // as existing.
  if (b.exists || lstat(b.host.c_str(), &st) == 0) {
    // The same entry under another spelling: only its case changes. (Another name
    // of the same file, a hard link, is an existing target like any other.)
    if (b.host != a.host) return err::kFileExists;
    // Renaming "readme.txt" to "README.TXT" resolves both to the same host file. The new name is
    // therefore built from the spelling typed, in the same folder; if that changes nothing, the
    // target simply exists.
    size_t cut = to.find_last_of("\\/:");
    std::string_view typed = cut == std::string_view::npos ? to : to.substr(cut + 1);
    std::string renamed = JoinHost(a.host.substr(0, a.host.find_last_of('/') + 1), typed);
    if (renamed == a.host) return err::kFileExists;
    return ::rename(a.host.c_str(), renamed.c_str()) == 0 ? 0 : DosError(errno);
  }
  // The kernel tests and renames in one step, so a file created by another process in the meantime
  // is not replaced. Only the two errors that mean "not supported" go on to the other ways.
  if (::renameat2(AT_FDCWD, a.host.c_str(), AT_FDCWD, b.host.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno == EEXIST) return err::kFileExists;
  if (errno != EINVAL && errno != ENOSYS) return DosError(errno);
  // File systems without RENAME_NOREPLACE: a hard link fails when the name exists.
  if (::link(a.host.c_str(), b.host.c_str()) == 0) {
    ::unlink(a.host.c_str());
    return 0;
  }
  if (errno == EEXIST) return err::kFileExists;
  // Reached when hard links do not work here either, as on FAT. A plain rename would replace an
  // existing file, so the name is tested just before.
  if (lstat(b.host.c_str(), &st) == 0) return err::kFileExists;
  return ::rename(a.host.c_str(), b.host.c_str()) == 0 ? 0 : DosError(errno);
}

// Puts a finished work file in the place of the target. Its data reach the disk before the rename,
// so a crash leaves either the old file or the new one whole, and an error before the rename
// leaves the target as it was.
int DosFs::ReplaceFile(std::string_view work, std::string_view target) {
  std::string w, t;
  if (int rc = Resolve(work, w)) return rc;
  if (int rc = Resolve(target, t)) return rc;
  int fd = ::open(w.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return DosError(errno);
  struct stat old;
  if (stat(t.c_str(), &old) == 0) fchmod(fd, old.st_mode & 07777);  // keep the old file's mode
  if (::fsync(fd) != 0 && errno != EINVAL) {
    int rc = DosError(errno);
    ::close(fd);
    return rc;
  }
  ::close(fd);
  if (::rename(w.c_str(), t.c_str()) != 0) return DosError(errno);
  std::string dir = t.substr(0, t.find_last_of('/') + 1);
  // Syncing the folder makes the rename itself last through a crash. The replacement is done by
  // now, so a failure here is not reported.
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return 0;
}

int DosFs::MakeDir(std::string_view dos, unsigned mode) {
  Resolved r;
  if (int rc = ResolveFull(dos, r)) return rc;
  if (r.exists) return err::kPermission;
  if (::mkdir(r.host.c_str(), mode_t(mode)) != 0) return DosError(errno);
  return 0;
}

int DosFs::MakeHostDirs(std::string_view host) {
  std::string path(host);
  if (path.empty() || path[0] != '/') return err::kPathNotFound;
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    struct stat st;
    if (::stat(part.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return err::kPathNotFound;
      continue;
    }
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return DosError(errno);
  }
  return 0;
}

std::string DosFs::Env(std::string_view name) const {
  std::string n(name);
  auto it = env_.find(n);
  if (it != env_.end()) return it->second;
  // Tests get none of the user's own drive and printer settings, nor the user's own
  // configuration folder.
  if (!use_env_ && (n.rfind("KOVALIN_", 0) == 0 || n == "HOME" || n == "XDG_CONFIG_HOME"))
    return {};
  const char* v = std::getenv(n.c_str());
  return v ? std::string(v) : std::string();
}

void DosFs::SetEnv(std::string name, std::string value) { env_[std::move(name)] = std::move(value); }

int DosFs::Open(std::string_view dos, OpenMode mode, DosFile& file) {
  file.Close();
  Resolved r;
  if (int rc = ResolveFull(dos, r)) return rc;
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::Read: flags |= O_RDONLY; break;
    case OpenMode::Write: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case OpenMode::Append: flags |= O_RDWR | O_CREAT; break;
    case OpenMode::ReadWrite: flags |= O_RDWR; break;
  }
  if (IsDir(r.host)) return mode == OpenMode::Read ? err::kFileNotFound : err::kPermission;
  // A pipe would hold the program until its other end is used, and a device such as
  // /dev/zero never ends as a source.
  struct stat st;
  if (stat(r.host.c_str(), &st) == 0 && !S_ISREG(st.st_mode) &&
      (mode == OpenMode::Read || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)))
    return err::kAccessDenied;
  if (honour_bits_ && !OpenAllowed(r.host, mode)) return err::kAccessDenied;
  int fd = ::open(r.host.c_str(), flags, mode_t(new_file_bits_));
  if (fd < 0) return DosError(errno);
  // An emptied file is made anew: it loses the bits a new one would not get.
  struct stat now;
  if (mode == OpenMode::Write && ::fstat(fd, &now) == 0 && S_ISREG(now.st_mode) &&
      (now.st_mode & 0777 & ~mode_t(new_file_bits_)) != 0)
    (void)!::fchmod(fd, now.st_mode & 07777 & ~(0777 & ~mode_t(new_file_bits_)));
  file.fd_ = fd;
  return 0;
}

void DosFs::LimitNewFiles(std::string_view like) {
  new_file_bits_ = 0666;
  std::string host;
  struct stat st;
  if (like.empty() || Resolve(like, host) != 0 || ::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return;
  // The owner keeps reading and writing what it makes (marks go into the index).
  new_file_bits_ = unsigned(st.st_mode & 0066) | 0600;
}

// ---- Copy into place and the same-file test -------------------------------------

namespace {

// Writes all of buf, or fails (a full disk, a file size limit).
bool WriteAll(int fd, const char* buf, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, buf, n);
    if (w < 0 && errno == EINTR) continue;
    // A write that takes nothing counts as a failure, as repeating it could go on for ever.
    if (w <= 0) return false;
    buf += w;
    n -= size_t(w);
  }
  return true;
}

}  // namespace

bool DosFs::SameFile(std::string_view a, std::string_view b) const {
  std::string x, y;
  if (Resolve(a, x) != 0 || Resolve(b, y) != 0) return false;
  struct stat sa, sb;
  if (stat(x.c_str(), &sa) != 0 || stat(y.c_str(), &sb) != 0) return false;
  // Device and inode together identify a file, so another spelling, a link or a second drive
  // letter for the same folder is seen through. A path that cannot be read gives false.
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int DosFs::CopyFile(std::string_view src, std::string_view dst) {
  Resolved from, to;
  if (ResolveFull(src, from, true) != 0 || !from.exists || ResolveFull(dst, to, true) != 0) return -1;
  // A new file named by the source's alias gets the source's own long name: the alias
  // is only how this program lists it, and it resolves to that name again.
  if (!to.exists && !from.dos.empty()) {
    size_t cut = dst.find_last_of("\\/:");
    std::string_view typed = cut == std::string_view::npos ? dst : dst.substr(cut + 1);
    std::string long_name = from.host.substr(from.host.find_last_of('/') + 1);
    if (EqualNoCase(typed, from.dos.back()) && long_name != from.dos.back())
      to.host = JoinHost(to.host.substr(0, to.host.find_last_of('/') + 1), long_name);
  }
  // Not blocking: a pipe would wait for a writer; only regular files are copied.
  int in = ::open(from.host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) return -1;
  struct stat st, dt;
  bool dst_exists = stat(to.host.c_str(), &dt) == 0;
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode) || (dst_exists && S_ISDIR(dt.st_mode)) ||
      (dst_exists && dt.st_dev == st.st_dev && dt.st_ino == st.st_ino)) {
    ::close(in);  // copying a file onto itself would empty it
    return -1;
  }
  // The copy is written under a hidden work name in the target's folder and renamed
  // into place when complete: a failed copy (a full disk) leaves no partial target
  // and never touches a file that was there before.
  std::string temp = to.host.substr(0, to.host.find_last_of('/') + 1) + ".kvlcopy.XXXXXX";
  int out = mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) {
    ::close(in);
    return -1;
  }
  bool ok = true;
  std::vector<char> buf(1 << 16);
  for (;;) {
    ssize_t r = ::read(in, buf.data(), buf.size());
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      ok = r == 0;
      break;
    }
    if (!WriteAll(out, buf.data(), size_t(r))) {
      ok = false;
      break;
    }
  }
  ::close(in);
  if (ok) {
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    fchmod(out, st.st_mode & 07777);
    futimens(out, times);
    if (::fsync(out) != 0 && errno != EINVAL) ok = false;
  }
  if (::close(out) != 0) ok = false;
  if (ok && ::rename(temp.c_str(), to.host.c_str()) != 0) ok = false;
  if (!ok) ::unlink(temp.c_str());
  return ok ? 0 : -1;
}

}  // namespace kv
