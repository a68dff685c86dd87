// The file operations a safe rewrite needs: locks, cutting a file back, identities,
// work files that are written completely before they take another file's place, and
// a mailbox's text replaced in place.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/dos_fs.h"

namespace kv {

namespace {

// Every file written here is synced when it is complete: its bytes start on their way
// to the disk a few megabytes at a time while the rest is written, so that sync has
// little left to wait for.
void StartWriteBack(int fd, off_t& from, off_t to) {
  constexpr off_t kStep = off_t(8) << 20;
  if (to - from < kStep) return;
  ::sync_file_range(fd, from, to - from, SYNC_FILE_RANGE_WRITE);
  from = to;
}

std::string HostDir(const std::string& host) {
  size_t cut = host.find_last_of('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : host.substr(0, cut);
}

// The real file behind a link; the path itself when it is no link.
int RealHost(const std::string& host, std::string& real) {
  struct stat st;
  if (lstat(host.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
    real = host;
    return 0;
  }
  char buf[PATH_MAX];
  if (!realpath(host.c_str(), buf)) return DosError(errno);
  real = buf;
  return 0;
}

void SyncHostDir(const std::string& dir) {
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  ::fsync(dfd);
  ::close(dfd);
}

}  // namespace

int DosFile::Truncate(int64_t length) {
  if (fd_ < 0) return err::kPermission;
  if (length < 0) length = 0;
  // Appended bytes not yet written lie behind what is on disk: when the cut falls
  // inside what is on disk they need not be written first (after a failed write
  // they could not be).
  if (!pending_.empty()) {
    struct stat st;
    if (::fstat(fd_, &st) == 0 && length <= st.st_size) {
      pending_.clear();
    } else if (int rc = Flush()) {
      return rc;
    }
  }
  NoteDiskChange();
  if (::ftruncate(fd_, off_t(length)) != 0) return DosError(errno);
  return 0;
}

int DosFile::AppendFrom(DosFile& from, int64_t pos, int64_t n, int64_t& copied) {
  copied = 0;
  if (fd_ < 0 || from.fd_ < 0) return err::kPermission;
  if (int rc = Flush()) return rc;
  if (int rc = from.Flush()) return rc;
  struct stat st;
  if (fstat(fd_, &st) != 0) return DosError(errno);
  off_t out = st.st_size, in = off_t(pos - 1);
  constexpr int64_t kChunk = int64_t(1) << 20;
  bool kernel = true;
  std::vector<char> buf;
  off_t flushed = out;
  while (copied < n) {
    StartWriteBack(fd_, flushed, out);
    const size_t want = size_t(std::min(n - copied, kChunk));
    NoteDiskChange();
    ssize_t c = -1;
    if (kernel) {
      c = ::copy_file_range(from.fd_, &in, fd_, &out, want, 0);
      if (c < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
        kernel = false;  // another file system or kind of file: copy through memory
        continue;
      }
    } else {
      buf.resize(want);
      c = ::pread(from.fd_, buf.data(), want, in);
      if (c > 0) {
        ssize_t done = 0;
        while (done < c) {
          ssize_t w = ::pwrite(fd_, buf.data() + done, size_t(c - done), out + done);
          if (w < 0 && errno == EINTR) continue;
          if (w < 0) return DosError(errno);
          done += w;
        }
        in += c;
        out += c;
      }
    }
    if (c < 0) {
      if (errno == EINTR) continue;
      return DosError(errno);
    }
    if (c == 0) break;  // the file ended before
    copied += c;
  }
  return 0;
}

int DosFile::Identity(FileId& id) const {
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0) return err::kPermission;
  id = {uint64_t(st.st_dev), uint64_t(st.st_ino)};
  return 0;
}

int DosFs::Identity(std::string_view dos, FileId& id) const {
  std::string host;
  if (int rc = Resolve(dos, host)) return rc;
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return DosError(errno);
  id = {uint64_t(st.st_dev), uint64_t(st.st_ino)};
  return 0;
}

bool DosFs::IsLink(std::string_view dos) const {
  std::string host;
  struct stat st;
  return Resolve(dos, host) == 0 && lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

int DosFs::CreateWork(std::string_view beside, std::string_view prefix, std::string_view like,
                      WorkFile& work) {
  DropWork(work);
  std::string host, real;
  if (int rc = Resolve(beside, host)) return rc;
  if (int rc = RealHost(host, real)) return rc;
  const std::string dir = HostDir(real);
  struct stat model {};
  std::string like_host;
  bool have_model = !like.empty() && Resolve(like, like_host) == 0 &&
                    stat(like_host.c_str(), &model) == 0 && S_ISREG(model.st_mode);
  const mode_t mode = have_model ? (model.st_mode & 07777) : 0666;
  const std::string base = std::string(prefix) + "." + std::to_string(getpid());
  for (int n = 0; n < 1000; ++n) {
    std::string name = n == 0 ? base : base + "." + std::to_string(n);
    std::string path = dir + (dir == "/" ? "" : "/") + name;
    NoteDiskChange();
    // Never opened with more rights than it ends with: a 0600 mailbox's text is
    // never readable by others, not even for a moment.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return DosError(errno);
    }
    if (have_model && fchown(fd, uid_t(-1), model.st_gid) != 0) {
      // Another group is not ours to give; the mode still applies.
    }
    if (fchmod(fd, mode) != 0) {
      int rc = DosError(errno);
      ::close(fd);
      ::unlink(path.c_str());
      return rc;
    }
    work.file.fd_ = fd;
    work.host_ = path;
    work.name_ = name;
    return 0;
  }
  return err::kFileExists;
}

int DosFs::PutInPlace(WorkFile& work, std::string_view target, bool replace) {
  if (!work.Exists()) return err::kFileNotFound;
  std::string host, real;
  if (int rc = Resolve(target, host)) return rc;
  if (int rc = RealHost(host, real)) return rc;
  if (int rc = work.file.Sync()) return rc;
  NoteDiskChange();
  bool done = false;
  if (replace) {
    if (::rename(work.host_.c_str(), real.c_str()) != 0) return DosError(errno);
    done = true;
  } else if (::renameat2(AT_FDCWD, work.host_.c_str(), AT_FDCWD, real.c_str(),
                         RENAME_NOREPLACE) == 0) {
    done = true;
  } else if (errno == EEXIST) {
    return err::kFileExists;
  } else if (errno != EINVAL && errno != ENOSYS) {
    return DosError(errno);
  }
  if (!done) {
    // File systems without RENAME_NOREPLACE: a hard link fails when the name exists.
    if (::link(work.host_.c_str(), real.c_str()) != 0)
      return errno == EEXIST ? err::kFileExists : DosError(errno);
    ::unlink(work.host_.c_str());
  }
  work.file.Close();
  work.host_.clear();
  SyncHostDir(HostDir(real));
  return 0;
}

void DosFs::DropWork(WorkFile& work) {
  work.file.Close();
  if (work.host_.empty()) return;
  ::unlink(work.host_.c_str());
  SyncHostDir(HostDir(work.host_));
  work.host_.clear();
}

void DosFs::WorkDate(const WorkFile& work, int& day, int& month, int& year) const {
  day = month = year = 0;
  struct stat st;
  time_t t = 0;
  if (!work.host_.empty() && stat(work.host_.c_str(), &st) == 0) t = st.st_mtime;
  else t = ::time(nullptr);
  struct tm lt;
  if (!localtime_r(&t, &lt)) return;
  day = lt.tm_mday;
  month = lt.tm_mon + 1;
  year = lt.tm_year + 1900;
}

int DosFs::SyncDirOf(std::string_view dos) const {
  std::string host, real;
  if (int rc = Resolve(dos, host)) return rc;
  if (RealHost(host, real) != 0) real = host;
  SyncHostDir(HostDir(real));
  return 0;
}


// ---- A mailbox rewritten while delivery programs may write into it: its lock file,
// the rewrite of its text in place (so a writer that holds it open still writes into
// the folder), the redo record that lets the next opening finish a rewrite cut short,
// and the removal of what a run of this program that died left behind.
namespace {

constexpr const char* kLockTag = " kovalin";
constexpr const char* kRedoPrefix = "Kvl2redo.$$$.";
// Work files of this program: these prefixes, a dot and the process id of their run.
constexpr const char* kWorkPrefixes[] = {"Kvl2temp.$$$.", "Kvl2indx.$$$.", kRedoPrefix};


std::string InDir(const std::string& dir, const std::string& name) {
  return dir + (dir == "/" ? "" : "/") + name;
}



bool ProcessAlive(long pid) {
  if (pid <= 0 || pid > INT_MAX) return false;
  return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

bool ReadSmallFile(const std::string& path, std::string& text) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  text.clear();
  char buf[4096];
  for (ssize_t r; (r = ::read(fd, buf, sizeof buf)) > 0 && text.size() < 65536;) text.append(buf, size_t(r));
  ::close(fd);
  return true;
}

bool WriteAllAt(int fd, const char* p, size_t n, off_t at) {
  while (n > 0) {
    ssize_t w = ::pwrite(fd, p, n, at);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
    at += w;
  }
  return true;
}

bool ReadAllAt(int fd, std::string& out, off_t from, off_t to) {
  out.resize(size_t(std::max<off_t>(0, to - from)));
  size_t done = 0;
  while (done < out.size()) {
    ssize_t r = ::pread(fd, out.data() + done, out.size() - done, from + off_t(done));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) break;
    done += size_t(r);
  }
  out.resize(done);
  return true;
}

off_t SizeOf(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 ? st.st_size : -1;
}

// The process id of a lock file this program made ("<pid> kovalin"), else 0.
long OurLockPid(const std::string& text) {
  char* end = nullptr;
  long pid = std::strtol(text.c_str(), &end, 10);
  if (!end || std::string(end).rfind(kLockTag, 0) != 0) return 0;
  return pid;
}

// The process id of a work file's name, 0 when the name is none of ours.
long WorkPid(const std::string& name) {
  for (const char* prefix : kWorkPrefixes) {
    const std::string p = prefix;
    if (name.rfind(p, 0) != 0) continue;
    const std::string rest = name.substr(p.size());
    char* end = nullptr;
    long pid = std::strtol(rest.c_str(), &end, 10);
    if (end == rest.c_str() || (*end != 0 && *end != '.')) return 0;
    return pid;
  }
  return 0;
}

// What a rewrite in place needs to be finished by another run: the folder, the
// complete work copy of its new text from `base` on (the bytes before are the folder's
// own and stay as they are; `length` is the whole new text), the work index and the
// index it replaces, and where mail delivered meanwhile begins (`from`, never before
// the end of the new text, so writing that text never covers it). Before the file is
// cut back to the new text, the record notes the end it had and a hash of the bytes
// to be cut: after a kill, those tell a file not yet cut from one cut and written to
// since.
struct Redo {
  std::string folder, work, index, index_work;
  int64_t base = 0, length = 0, from = 0;
  int phase = 0;  // 0 writing the text, 1 cutting the file, 2 the index is left
  int64_t cut_end = 0;
  uint64_t cut_hash = 0;
};

std::string RedoText(const Redo& r) {
  return "folder " + r.folder + "\nwork " + r.work + "\nindex " + r.index + "\nindexwork " +
         r.index_work + "\nlength " + std::to_string(r.length) + "\nfrom " + std::to_string(r.from) +
         "\nphase " + std::to_string(r.phase) + "\ncut " + std::to_string(r.cut_end) + " " +
         std::to_string(r.cut_hash) + "\nbase " + std::to_string(r.base) + "\n";
}

bool ParseRedo(const std::string& text, Redo& r) {
  size_t at = 0;
  int fields = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) return false;  // cut short: never trusted
    const std::string line = text.substr(at, nl - at);
    at = nl + 1;
    const size_t blank = line.find(' ');
    if (blank == std::string::npos) return false;
    const std::string key = line.substr(0, blank), value = line.substr(blank + 1);
    ++fields;
    if (key == "folder") r.folder = value;
    else if (key == "work") r.work = value;
    else if (key == "index") r.index = value;
    else if (key == "indexwork") r.index_work = value;
    else if (key == "length") r.length = std::atoll(value.c_str());
    else if (key == "from") r.from = std::atoll(value.c_str());
    else if (key == "base") {
      r.base = std::atoll(value.c_str());
      --fields;  // not needed: a record without it covers the whole text
    } else if (key == "phase") r.phase = std::atoi(value.c_str());
    else if (key == "cut") {
      char* end = nullptr;
      r.cut_end = std::strtoll(value.c_str(), &end, 10);
      r.cut_hash = std::strtoull(end, nullptr, 10);
    } else {
      --fields;
    }
  }
  return fields == 8 && !r.folder.empty() && !r.work.empty() && r.base >= 0 && r.base <= r.length;
}

// FNV-1a of bytes [from, to) of a file, at most the first 64 KiB of them.
bool HashAt(int fd, int64_t from, int64_t to, uint64_t& hash) {
  std::string bytes;
  if (!ReadAllAt(fd, bytes, off_t(from), off_t(std::min(to, from + 65536)))) return false;
  hash = 1469598103934665603ull;
  for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  return true;
}

// The record is replaced in one step, so a reader finds the old one or the new one.
int WriteRedo(const std::string& path, const Redo& r) {
  for (const std::string* p : {&r.folder, &r.work, &r.index, &r.index_work})
    if (p->find('\n') != std::string::npos) return err::kPathNotFound;
  const std::string tmp = path + ".new";
  NoteDiskChange();
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return DosError(errno);
  const std::string text = RedoText(r);
  int rc = 0;
  if (!WriteAllAt(fd, text.data(), text.size(), 0) || ::fsync(fd) != 0) rc = DosError(errno ? errno : EIO);
  ::close(fd);
  NoteDiskChange();
  if (rc == 0 && ::rename(tmp.c_str(), path.c_str()) != 0) rc = DosError(errno);
  if (rc != 0) ::unlink(tmp.c_str());
  SyncHostDir(HostDir(path));
  return rc;
}

// Puts the work copy over the folder's text and cuts the file after it. Mail that a
// program taking no lock delivered meanwhile (from `from` on) first joins the work copy
// and its record, so a run cut short at any point is finished alike by the next one.
int ApplyRedo(int fd, const std::string& record, Redo& r) {
  if (r.phase == 1) {
    uint64_t hash = 0;
    if (SizeOf(fd) < r.cut_end || !HashAt(fd, r.length, r.cut_end, hash) || hash != r.cut_hash)
      return 0;  // cut: what follows the new text came later
    r.phase = 0;
    r.from = r.cut_end;
  }
  int work = ::open(r.work.c_str(), O_RDWR | O_CLOEXEC);
  if (work < 0) return DosError(errno);
  auto fail = [work](int e) {
    ::close(work);
    return DosError(e ? e : EIO);
  };
  // Bytes a cut-short run added after its last record are added again.
  const int64_t base = r.base;
  if (SizeOf(work) < r.length - base) return fail(EIO);
  if (SizeOf(work) > r.length - base && ::ftruncate(work, off_t(r.length - base)) != 0) return fail(errno);
  std::vector<char> buf(size_t(1) << 20);
  int64_t written = base;
  for (bool first = true;; first = false) {
    const off_t size = SizeOf(fd);
    if (size > r.from) {
      std::string late;
      NoteDiskChange();
      if (!ReadAllAt(fd, late, off_t(r.from), size) ||
          !WriteAllAt(work, late.data(), late.size(), off_t(r.length - base)) || ::fsync(work) != 0)
        return fail(errno ? errno : ENOSPC);
      r.length += int64_t(late.size());
      r.from = std::max(r.from + int64_t(late.size()), r.length);
      if (int rc = WriteRedo(record, r)) {
        ::close(work);
        return rc;
      }
    } else if (!first) {
      if (size <= r.length) break;
      // The end it has before the cut, and what is cut, go into the record first.
      r.phase = 1;
      r.cut_end = size;
      if (!HashAt(fd, r.length, size, r.cut_hash)) return fail(errno);
      if (int rc = WriteRedo(record, r)) {
        ::close(work);
        return rc;
      }
      // The last look at the end comes right before the cut: mail a program taking
      // no lock delivers between the two is cut off, so nothing else may come between.
      NoteDiskChange();
      if (SizeOf(fd) == size) {
        if (::ftruncate(fd, off_t(r.length)) != 0) return fail(errno);
        break;
      }
      r.phase = 0;  // delivered meanwhile: taken along first
      continue;
    }
    // Grown first, so that what is delivered meanwhile lands after the new text.
    if (SizeOf(fd) < r.length) {
      NoteDiskChange();
      if (::ftruncate(fd, off_t(r.length)) != 0) return fail(errno);
    }
    bool kernel = true;  // copied in the kernel where the file systems allow it
    off_t flushed = off_t(written);
    for (off_t at = off_t(written); at < r.length;) {
      StartWriteBack(fd, flushed, at);
      const size_t want = std::min<size_t>(buf.size() * 8, size_t(r.length - at));
      NoteDiskChange();
      if (kernel) {
        off_t in_at = at - off_t(base), out_at = at;
        ssize_t c = ::copy_file_range(work, &in_at, fd, &out_at, want, 0);
        if (c > 0) {
          at += c;
          continue;
        }
        if (c < 0 && errno == EINTR) continue;
        if (c < 0 && errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
          return fail(errno);
        kernel = false;
      }
      ssize_t got = ::pread(work, buf.data(), std::min(buf.size(), want), at - off_t(base));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return fail(got < 0 ? errno : EIO);
      if (!WriteAllAt(fd, buf.data(), size_t(got), at)) return fail(errno ? errno : ENOSPC);
      at += got;
    }
    written = r.length;
  }
  ::close(work);
  if (::fsync(fd) != 0) return DosError(errno);
  return 0;
}

// Finishes a rewrite from its record: the folder's text, then its index. The folder
// `fd` is locked by the caller.
int FinishRedo(int fd, const std::string& record, Redo r) {
  if (r.phase < 2) {
    if (int rc = ApplyRedo(fd, record, r)) return rc;
    r.phase = 2;
    if (int rc = WriteRedo(record, r)) return rc;
  }
  struct stat st;
  if (!r.index_work.empty() && ::stat(r.index_work.c_str(), &st) == 0) {
    NoteDiskChange();
    if (::rename(r.index_work.c_str(), r.index.c_str()) != 0) return DosError(errno);
    SyncHostDir(HostDir(r.index));
  }
  NoteDiskChange();
  ::unlink(r.work.c_str());
  ::unlink(record.c_str());
  SyncHostDir(HostDir(record));
  return 0;
}

int TakeFileLocks(int fd, bool write) {
  struct flock fl {};
  fl.l_type = short(write ? F_WRLCK : F_RDLCK);
  fl.l_whence = SEEK_SET;
  // A lock of the open file itself: closing another handle of the same file (a reader
  // opened meanwhile) must not drop it, as it would a classic process lock.
  int rc = ::fcntl(fd, F_OFD_SETLK, &fl);
  if (rc != 0 && errno == EINVAL) rc = ::fcntl(fd, F_SETLK, &fl);
  if (rc != 0) return errno == EAGAIN || errno == EACCES ? err::kAccessDenied : DosError(errno);
  // Delivery programs that use flock(2) do not see fcntl locks on Linux, nor they ours.
  if (::flock(fd, (write ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    const int e = errno;
    fl.l_type = F_UNLCK;
    if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) ::fcntl(fd, F_SETLK, &fl);
    return e == EWOULDBLOCK ? err::kAccessDenied : DosError(e);
  }
  return 0;
}

}  // namespace

int DosFile::Lock(bool write) {
  if (fd_ < 0) return err::kPermission;
  return TakeFileLocks(fd_, write);
}

int DosFs::DotLock(std::string_view dos, WorkFile& lock) {
  DropWork(lock);
  std::string host, real;
  if (int rc = Resolve(dos, host)) return rc;
  if (int rc = RealHost(host, real)) return rc;
  const std::string path = real + ".lock";
  // The process id, as other dotlock programs write it, marked as ours.
  const std::string text = std::to_string(getpid()) + kLockTag + "\n";
  for (int attempt = 0; attempt < 2; ++attempt) {
    NoteDiskChange();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      const bool ok = WriteAllAt(fd, text.data(), text.size(), 0);
      ::close(fd);
      if (!ok) {
        const int e = errno ? errno : ENOSPC;
        ::unlink(path.c_str());
        return DosError(e);
      }
      lock.host_ = path;
      lock.name_ = path.substr(path.find_last_of('/') + 1);
      return 0;
    }
    if (errno != EEXIST) return DosError(errno);
    // Stale: the process it names has ended; a lock without a process id only after
    // the time other dotlock programs allow.
    std::string held;
    if (!ReadSmallFile(path, held)) continue;
    char* end = nullptr;
    const long pid = std::strtol(held.c_str(), &end, 10);
    struct stat st;
    if (end != held.c_str() && pid > 0) {
      if (ProcessAlive(pid)) break;
    } else if (lstat(path.c_str(), &st) != 0 || ::time(nullptr) - st.st_mtime <= 1024) {
      break;
    }
    ::unlink(path.c_str());
  }
  return err::kFileExists;
}

int DosFs::ReplaceContents(DosFile& folder, int64_t covered, int64_t kept, WorkFile& work,
                           WorkFile& work_index, std::string_view index, bool& begun) {
  begun = false;
  if (folder.fd_ < 0 || !work.Exists() || kept < 0 || kept > covered) return err::kPermission;
  if (int rc = work.file.Flush()) return rc;
  if (int rc = folder.Flush()) return rc;
  const int fd = folder.fd_;
  Redo r;
  r.work = work.host_;
  r.base = kept;
  if (work_index.Exists()) {
    std::string ihost;
    if (int rc = Resolve(index, ihost)) return rc;
    if (int rc = RealHost(ihost, r.index)) return rc;
    if (int rc = work_index.file.Sync()) return rc;
    r.index_work = work_index.host_;
  }
  // The folder by its real name, as the next opening resolves it.
  char real[PATH_MAX];
  if (!::realpath(("/proc/self/fd/" + std::to_string(fd)).c_str(), real)) return DosError(errno);
  r.folder = real;
  // Mail delivered since the copy covered the folder (only a program that takes no
  // lock could) goes into the work copy, after its text.
  const off_t size = SizeOf(fd);
  if (size < 0) return DosError(errno);
  if (size > covered) {
    int64_t copied = 0;
    DosFile in;
    in.fd_ = ::dup(fd);
    const int rc = work.file.AppendFrom(in, covered + 1, size - covered, copied);
    if (rc != 0) return rc;
  }
  if (int rc = work.file.Sync()) return rc;
  r.length = kept + SizeOf(work.file.fd_);
  r.from = std::max<int64_t>(std::max<int64_t>(size, covered), r.length);
  const std::string record = InDir(HostDir(work.host_), kRedoPrefix + std::to_string(getpid()));
  if (int rc = WriteRedo(record, r)) {
    ::unlink(record.c_str());
    return rc;
  }
  // From here on the rewrite is finished, by this run or by the next opening.
  begun = true;
  if (SizeOf(fd) < r.from) {
    NoteDiskChange();
    if (::ftruncate(fd, off_t(r.from)) != 0) return DosError(errno);
  }
  const int rc = FinishRedo(fd, record, r);
  // Done, or left for the record: either way these are no longer this run's to drop.
  work.file.Close();
  work.host_.clear();
  work_index.file.Close();
  work_index.host_.clear();
  return rc;
}

int DosFs::RecoverFolder(std::string_view dos, Recovery& out) {
  out = {};
  std::string host, real;
  if (int rc = Resolve(dos, host)) return rc;
  if (int rc = RealHost(host, real)) return rc;
  char canon[PATH_MAX];
  if (::realpath(real.c_str(), canon)) real = canon;
  const std::string dir = HostDir(real);
  // The lock file of a run that died.
  std::string held;
  if (ReadSmallFile(real + ".lock", held)) {
    const long pid = OurLockPid(held);
    if (pid > 0 && !ProcessAlive(pid)) {
      NoteDiskChange();
      if (::unlink((real + ".lock").c_str()) == 0) out.lock_removed = true;
    }
  }
  DIR* d = ::opendir(dir.c_str());
  if (!d) return 0;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) names.push_back(e->d_name);
  ::closedir(d);
  std::sort(names.begin(), names.end());
  // Unfinished rewrites of this folder are finished first; their work files stay
  // until then, and so do those of another folder's unfinished rewrite.
  std::vector<std::string> keep;
  for (const std::string& name : names) {
    // This run's own record is one of a rewrite that failed and was left for later.
    const long pid = WorkPid(name);
    if (name.rfind(kRedoPrefix, 0) != 0 || (pid != getpid() && ProcessAlive(pid))) continue;
    const std::string record = InDir(dir, name);
    Redo r;
    std::string text;
    if (!ReadSmallFile(record, text) || !ParseRedo(text, r)) continue;  // removed below
    if (r.folder != real) {
      keep.push_back(name);
      keep.push_back(r.work.substr(r.work.find_last_of('/') + 1));
      keep.push_back(r.index_work.substr(r.index_work.find_last_of('/') + 1));
      continue;
    }
    DosFile f;
    int rc = Open(dos, OpenMode::ReadWrite, f);
    WorkFile dot;
    if (rc == 0) rc = DotLock(dos, dot);
    if (rc == 0) rc = f.Lock(true);
    if (rc == 0) rc = FinishRedo(f.fd_, record, r);
    DropWork(dot);
    if (rc != 0) {
      out.redo_failed = rc;
      keep.push_back(name);
      keep.push_back(r.work.substr(r.work.find_last_of('/') + 1));
      keep.push_back(r.index_work.substr(r.index_work.find_last_of('/') + 1));
      continue;
    }
    out.redone = true;
  }
  for (const std::string& name : names) {
    const long pid = WorkPid(name);
    if (pid <= 0 || ProcessAlive(pid) || std::find(keep.begin(), keep.end(), name) != keep.end())
      continue;
    NoteDiskChange();
    if (::unlink(InDir(dir, name).c_str()) == 0 && name.rfind(kRedoPrefix, 0) != 0) ++out.work_removed;
  }
  if (out.work_removed || out.lock_removed || out.redone) SyncHostDir(dir);
  return 0;
}

}  // namespace kv
