// DOS file services over POSIX: drive letters mapped to host directories,
// backslash paths resolved case-insensitively, 8.3 aliases for long host names,
// find first/next with DOS wildcards, and files with 1-based byte positions.
// Every call returns a DOS error number (0 = success); host paths never leave
// this layer except for outside commands.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

namespace err {
constexpr int kOk = 0;
constexpr int kOutOfString = 14;
constexpr int kFileNotFound = 53;
constexpr int kDeviceIo = 57;
constexpr int kFileExists = 58;
constexpr int kDiskFull = 61;
constexpr int kAccessDenied = 70;
constexpr int kPermission = 75;
constexpr int kRenameAcrossDisks = 74;
constexpr int kDriveNotReady = 71;
constexpr int kPathNotFound = 76;
}  // namespace err

namespace attr {
constexpr uint8_t kReadOnly = 0x01, kHidden = 0x02, kSystem = 0x04, kVolume = 0x08;
constexpr uint8_t kDirectory = 0x10, kArchive = 0x20;
}  // namespace attr

struct FindEntry {
  std::string name;   // 8.3 name as listed (case kept when the host name is valid 8.3)
  uint8_t attr = 0;   // files: kArchive (+ kReadOnly without write bits); folders: kDirectory
  uint64_t size = 0;  // 0 for folders
  int64_t mtime = 0;  // seconds since the epoch, host time
};

// DOS wildcard match on 8.3 names, case-insensitive ("*.*", "X.*", "*.", "?").
bool WildcardMatch(std::string_view pattern, std::string_view name);
// True when a name is a valid DOS 8.3 name (root 1-8, ext 0-3, one dot, no forbidden char).
// Bytes above 127 count as forbidden: a UTF-8 host name shown as code page 437 would
// not read back, so such names get an alias.
bool IsValid83(std::string_view name);
// The alias of a long name: its first two allowed characters, "~", five characters
// 0-9A-Z of a hash of the whole name, "." and the first three allowed characters of
// its extension (ARCHIVE.MBOX -> AR~K3Q7Z.MBO). It depends on the name alone, so it
// stays when other files come or go; `variant` > 0 gives the stand-ins for a clash.
std::string AliasFor(std::string_view long_name, int variant = 0);
// The names of one directory as listed: valid 8.3 names map to themselves, long names
// to their alias; when two give the same alias, the later long name in sorted order
// takes the next variant. Result: long name -> listed name.
std::map<std::string, std::string> MakeAliases(const std::vector<std::string>& host_names);
// An index file's name (a root and the extension "IDX" or a character and "_X", in
// that case): such a name is only ever looked up by its exact spelling, since the
// indexes of two folders whose names differ only in case sit side by side.
bool IsIndexName(std::string_view name);

enum class OpenMode { Read, Write /* create or truncate */, Append, ReadWrite /* existing */ };

// A file's identity (symbolic links followed): another spelling, an alias or a hard
// link of a file has the same one.
struct FileId {
  uint64_t dev = 0, ino = 0;
  bool operator==(const FileId&) const = default;
};

// Tests: called before each change a file or a rename makes on disk, so that a test can
// stop a child process at the n-th one.
using DiskChangeHook = void (*)();
void SetDiskChangeHook(DiskChangeHook hook);

// A file opened by DOS name. Positions are 1-based.
// A name with "*" or "?" in it: a pattern, not one file.
bool HasWildcard(std::string_view s);

class DosFile {
 public:
  DosFile() = default;
  ~DosFile();
  DosFile(DosFile&& o) noexcept;
  DosFile& operator=(DosFile&& o) noexcept;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  int Close();                                   // writes what Append still holds
  int64_t Length() const;
  // Reads up to n bytes at position pos (1-based); got = bytes read (0 at the end).
  int ReadAt(int64_t pos, void* buf, size_t n, size_t& got);
  int WriteAt(int64_t pos, std::string_view data);
  // At the end (next write position = length + 1). Appends are collected up to 64 KiB;
  // every other call on this handle, Sync and Close write them first.
  int Append(std::string_view data);
  int WriteLine(std::string_view line);          // appends line + CR LF
  int Sync();                                    // flush to disk
  int Truncate(int64_t length);                  // cuts the file back to `length` bytes
  // Appends bytes [pos, pos + n) of another file (in the kernel where it can);
  // copied = the bytes appended.
  int AppendFrom(DosFile& from, int64_t pos, int64_t n, int64_t& copied);
  // Whole-file locks that mail delivery programs respect (fcntl and flock, held by
  // this handle until it is closed): write locks when the handle may write, else read
  // locks. 70 when another program holds one.
  int Lock(bool write);
  int Identity(FileId& id) const;

 private:
  friend class DosFs;
  int Flush();
  int fd_ = -1;
  std::string pending_;  // appended bytes not yet written (lines are small, syscalls not)
};

// Buffered reader over a DosFile for the program's two line rules. Reads the file in
// large blocks and finds line ends with memchr.
// A read buffer allocated once. Its bytes begin half a page past a page boundary: a
// read copies from page-aligned cache pages, and a buffer at the same offset within
// its pages (as a fresh mapping for a large allocation is) makes every copy stall on
// false store-to-load aliasing, about three times slower.
class ReadBuffer {
 public:
  ReadBuffer() = default;
  explicit ReadBuffer(size_t n) { Resize(n); }
  void Resize(size_t n);
  char* data() { return data_; }
  const char* data() const { return data_; }
  size_t size() const { return size_; }
  char operator[](size_t i) const { return data_[i]; }

 private:
  std::unique_ptr<char[]> store_;
  char* data_ = nullptr;
  size_t size_ = 0;
};

class LineReader {
 public:
  static constexpr size_t kBlock = 1 << 18;
  static constexpr size_t kWhole = size_t(-1);
  LineReader() = default;
  explicit LineReader(DosFile* file) { Attach(file); }
  void Attach(DosFile* file);
  void Seek(int64_t pos);           // 1-based position of the next byte to read (keeps the block)
  void Discard();                   // forget the block read (the file was written meanwhile)
  int64_t Position() const { return pos_; }
  // CR rule: the line is everything up to the next CR; the CR and one LF after it are
  // consumed; a ^Z byte ends the readable text like the end of the file.
  // LF rule (lf_only): up to the next LF, which is consumed, as is a CR right before it;
  // every other byte (a stray CR too) belongs to the line. At most `keep` bytes go into
  // `line`; `length` gets the line's full length. Returns false when nothing was left.
  bool ReadLine(std::string& line, bool lf_only, size_t keep = kWhole,
                int64_t* length = nullptr);
  // The same line as a view: into the block when the line ends inside it (line ends
  // found a block at a time by the vector sweep, nothing copied), else a copy of up to
  // `keep` bytes. The view lasts until the next read.
  bool NextLine(std::string_view& line, bool lf_only, size_t keep, int64_t* length);
  // The same lines, only their start positions: appended to `starts` until the read
  // position reaches `until` (0: no bound), the text ends, or `starts` holds max_size
  // entries. True when the last line read was the one that reached `until`.
  bool LineStarts(bool lf_only, int64_t until, std::vector<int64_t>& starts, size_t max_size);
  bool AtEnd(bool lf_only = false);  // no byte left (CR rule: ^Z counts as the end)
  int Error() const { return error_; }

 private:
  bool Fill();
  bool HaveData();  // a byte at pos_ is in the buffer (reads the next block if needed)
  size_t NextCtrlZ(size_t off);  // first ^Z at or after off in the block, or buf_len_
  DosFile* file_ = nullptr;
  ReadBuffer buf_;
  // Line ends of the block (offsets) found from hits_from_ up to hits_to_.
  std::vector<uint32_t> hits_;
  size_t hits_n_ = 0, hit_i_ = 0, hits_from_ = 0, hits_to_ = 0;
  bool hits_lf_ = false;
  std::string spill_;
  int64_t buf_pos_ = 1;   // file position of buf_[0]
  size_t buf_len_ = 0;
  int64_t pos_ = 1;
  bool ctrl_z_ = false;
  size_t z_off_ = 0;   // a ^Z found in the block (buf_len_: none) ...
  size_t z_from_ = 0;  // ... searching from here
  int error_ = 0;
};

// A file written completely before it takes another file's place: created exclusively
// under a name no other running program shares, beside the real file (links followed).
class WorkFile {
 public:
  DosFile file;
  bool Exists() const { return !host_.empty(); }
  const std::string& Name() const { return name_; }  // the file name, for messages

 private:
  friend class DosFs;
  std::string host_, name_;
};

// Printer stream: a device name (LPT1:, PRN, COM2 ...) mapped to a pipe or a file.
class PrinterStream {
 public:
  PrinterStream() = default;
  ~PrinterStream();
  PrinterStream(const PrinterStream&) = delete;
  PrinterStream& operator=(const PrinterStream&) = delete;
  int WriteLine(std::string_view line);  // line + CR LF
  int Close();                           // waits for a pipe's command
  bool IsOpen() const { return file_ != nullptr; }

 private:
  friend class DosFs;
  void* file_ = nullptr;  // FILE*
  bool pipe_ = false;
};

class DosFs {
 public:
  // Drives from KOVALIN_DRIVES ("D=/mnt/usb;H=/home/me") over the default C: = "/";
  // current drive and directory from the process's working directory.
  DosFs();
  // Tests: an explicit map and no environment.
  explicit DosFs(std::map<char, std::string> drives, char current_drive = 'C',
                 std::string current_dir = "");

  void MapDrive(char letter, std::string host_dir);
  bool DriveMapped(char letter) const;
  std::string DriveRoot(char letter) const;      // host directory of a drive, "" when unmapped

  // Name resolution. A DOS name (drive optional, "\" or "/" separators, relative names
  // from the current directory) becomes a host path, component by component: exact,
  // case-insensitive, then alias. A last component that does not exist is used as
  // written (for files being created). Returns 0, 71 (unmapped drive) or 76.
  int Resolve(std::string_view dos, std::string& host) const;
  // A host path (absolute or relative to the working directory) as a DOS name, using
  // aliases for long components; "" when no drive maps it.
  std::string ToDos(std::string_view host) const;
  // The last component of a DOS name as a directory listing shows it (the host name
  // when it is a valid 8.3 name, else its alias); as written when it does not exist.
  std::string ListedName(std::string_view dos) const;

  char CurrentDrive() const { return current_drive_; }
  // Current directory of the current drive, without drive and leading backslash.
  std::string CurrentDir() const;
  int SetCurrent(std::string_view dos_dir);      // drive and directory become current

  bool FileExists(std::string_view dos) const;   // can be opened for reading (not a directory)
  bool DirExists(std::string_view dos) const;    // directory; "X:" and "X:\" name a root
  // Like the above but with the DOS error (71 for an unmapped drive, 53/76 else).
  int TestFile(std::string_view dos) const;
  int TestDir(std::string_view dos) const;

  // Find first / next over one directory. Names beginning with "." are hidden and not
  // listed; "." and ".." are listed everywhere but a drive's root. Directories are
  // returned only when the mask has attr::kDirectory; hidden/system/volume never.
  int FindFirst(std::string_view pattern, uint8_t mask, FindEntry& out);
  int FindNext(FindEntry& out);
  // The whole result of a search at once (for callers that search inside a search).
  int FindAll(std::string_view pattern, uint8_t mask, std::vector<FindEntry>& out) const;

  // The host names of a directory's entries as they are (long names, names beginning
  // with "." too; not "." and ".."), in no particular order; each with its kind.
  struct HostName {
    std::string name;
    bool dir = false;
  };
  int ListHostNames(std::string_view dos_dir, std::vector<HostName>& out) const;

  int FreeSpace(char drive, uint64_t& bytes) const;
  // Day, month, year (4 digits) of the local modification time; month = -1 on failure.
  void FileDate(std::string_view dos, int& day, int& month, int& year) const;
  int FileTime(std::string_view dos, int64_t& mtime) const;

  int Delete(std::string_view pattern);          // wildcards allowed; no match: 53
  int Rename(std::string_view from, std::string_view to);  // never replaces: fails when `to` exists
  // Replaces target by a finished work file in one step (flushed first).
  int ReplaceFile(std::string_view work, std::string_view target);
  // `mode`: the permission bits asked for (the umask still applies).
  int MakeDir(std::string_view dos, unsigned mode = 0777);
  // A host folder and its missing parents (the user's configuration folder, which has
  // no DOS name before it exists); new ones are private to the user.
  int MakeHostDirs(std::string_view host);

  // Copy into place: keeps mtime and mode; written to a work file in the target's
  // folder and renamed over the target when complete, so a failed copy leaves no
  // partial target and an existing one untouched. -1 on failure (also onto itself).
  int CopyFile(std::string_view src, std::string_view dst);
  // Both names exist and are one file (device and inode): another case, an alias, a
  // hard link.
  bool SameFile(std::string_view a, std::string_view b) const;
  // Identity of a file; 53 (or 76) when it does not exist.
  int Identity(std::string_view dos, FileId& id) const;
  // True when `dos` exists and is a symbolic link.
  bool IsLink(std::string_view dos) const;
  // Creates a work file named `prefix` + a unique tail in the directory of the real file
  // `beside` (which need not exist), with the permission bits and group of `like` when
  // that exists.
  int CreateWork(std::string_view beside, std::string_view prefix, std::string_view like,
                 WorkFile& work);
  // Flushes the work file to disk and puts it in place of `target` in one step (the
  // real file when `target` is a link), then syncs the directory. Without `replace` an
  // existing target is never touched (58).
  int PutInPlace(WorkFile& work, std::string_view target, bool replace);
  // Closes and removes a work file that is not to be used.
  void DropWork(WorkFile& work);
  // Local date of the work file's modification time.
  void WorkDate(const WorkFile& work, int& day, int& month, int& year) const;
  // The lock file mail delivery programs take beside a mailbox: "<real name>.lock",
  // created exclusively, holding our process id. One whose process has ended is stale
  // and taken over (one without a process id after 1024 seconds). 58 when another
  // program holds it; other errors when none can be made there.
  int DotLock(std::string_view dos, WorkFile& lock);
  // Replaces the text of an open, locked folder by a complete work file in place, so
  // the folder keeps its inode, links, owner and attributes and a program that holds
  // it open still writes into it; bytes after `covered` (mail delivered since the copy
  // was made) follow the new text. Then the work index takes the name `index`. A
  // record beside the work file lets RecoverFolder finish this when the run dies; an
  // error after the text began to change (`begun`) leaves that record and the work
  // files for it.
  int ReplaceContents(DosFile& folder, int64_t covered, WorkFile& work, WorkFile& work_index,
                      std::string_view index, bool& begun);
  struct Recovery {
    bool lock_removed = false;  // the folder's lock file of a run that died
    int work_removed = 0;       // work files of such runs in its directory
    bool redone = false;        // an unfinished rewrite of the folder was finished
    int redo_failed = 0;        // error of one that could not be finished now
  };
  // Before a folder is read: finishes what a run of this program that died left of a
  // rewrite of it, and removes its lock file and work files. Nothing of a live
  // process is touched.
  int RecoverFolder(std::string_view dos, Recovery& out);
  // Flushes the directory entry of a file to disk (after it was created or removed).
  int SyncDirOf(std::string_view dos) const;

  // Environment value. A DosFs made for tests reads none of the user's KOVALIN_*
  // settings (drives, printers), HOME or XDG_CONFIG_HOME; SetEnv values come first in
  // any case.
  std::string Env(std::string_view name) const;
  // Overrides an environment value for this DosFs only (tests, and PATH-like settings).
  void SetEnv(std::string name, std::string value);
  // Tests, which run as root in CI: opening a file honours its permission bits (and
  // creating one its folder's) as it would for an ordinary user, so a read-only
  // folder or an unreadable file fails the way it does for the user.
  void HonourPermissionBits(bool on) { honour_bits_ = on; }

  int Open(std::string_view dos, OpenMode mode, DosFile& file);
  // Files Open creates (or empties) from now on get no permission bits that `like`
  // lacks, so what is made from a private folder (its index, targets, replies,
  // buffer and hand-off files) stays private; "" lifts the limit.
  void LimitNewFiles(std::string_view like);
  // Device names LPT1..4 (colon optional), COM1..4, PRN, LPT; KOVALIN_LPT1 etc. name a
  // file or "|command"; LPT1 defaults to lpr when present. Not ready: 71.
  int OpenPrinter(std::string_view device, PrinterStream& out);
  static bool IsPrinterDevice(std::string_view name);

 private:
  struct Search;
  struct Resolved;
  // listed: fill Resolved::dos with the listed names (else the host names as found).
  int ResolveFull(std::string_view dos, Resolved& r, bool listed = false) const;
  int ResolveDir(std::string_view dir, std::string& host, bool& at_root) const;
  std::map<char, std::string> drives_;
  char current_drive_ = 'C';
  std::map<char, std::string> current_dirs_;  // DOS dir without leading backslash, per drive
  std::shared_ptr<Search> search_;
  bool use_env_ = true;
  bool honour_bits_ = false;
  unsigned new_file_bits_ = 0666;
  std::map<std::string, std::string> env_;
};

// DOS error number for a failed system call's errno.
int DosError(int errno_value);
// Calls the disk-change hook of the tests, if one is set.
void NoteDiskChange();

// The local calendar date of a host time (seconds since the epoch), month 1-12;
// false when the time cannot be converted.
bool LocalDate(int64_t time, int& year, int& month, int& day);

}  // namespace kv
