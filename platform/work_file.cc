// The file operations a safe rewrite needs: locks, cutting a file back, identities,
// and work files that are written completely before they take another file's place.
#include <fcntl.h>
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
  while (copied < n) {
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

}  // namespace kv
