/*
 * Reads an input file as trimmed lines, picks MIME header values and Base64 data out of them, and
 * puts the decoded bytes into a file. Main hands the arguments to a decoder's own function, which
 * gets its lines from ReadLines, has ChooseTarget settle the path and the right to replace, and
 * ends in Deliver. Deliver goes through WriteTarget, which fills a work file beside the target and
 * moves it into place as the last step. Failures travel up as false plus a message text; printing
 * is left to Say and Main.
 */
#include "decoder_io.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace decoder {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Reads errno at the moment of the call, so it has to run before a close or unlink that could
// change it.
std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

// Short enough for the reader's status row.
std::string Existing(const std::string& path) {
  return path + " exists: kept (give OUTPUT to replace it)";
}

bool IsHeaderName(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

// "Name:" at the start of the line, the name made of header-name characters.
bool IsHeaderLine(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && IsHeaderName(line[i])) ++i;
  return i > 0 && i < line.size() && line[i] == ':';
}

bool IsContinuation(std::string_view line) {
  return !line.empty() && (line[0] == ' ' || line[0] == '\t');
}

// The work file must lie in the target's own folder, because rename cannot cross file systems.
// "out.bin" gives ".", "/out.bin" gives "/", "a/b/out.bin" gives "a/b".
std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The value of parameter `name` (name= or name*=) in a header's text; "" when absent.
std::string Parameter(std::string_view text, std::string_view name) {
  for (size_t at = 0; at < text.size(); ++at) {
    // A match counts only at the start or after a semicolon, blank or TAB, so a search for "name"
    // does not hit the tail of "filename".
    if (at > 0 && text[at - 1] != ';' && text[at - 1] != ' ' && text[at - 1] != '\t') continue;
    if (!StartsWithNoCase(text.substr(at), name)) continue;
    size_t p = at + name.size();
    bool extended = p < text.size() && text[p] == '*';
    if (extended) ++p;
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
    // Without an equals sign this was a longer word or plain text, and the search goes on behind
    // it.
    if (p >= text.size() || text[p] != '=') continue;
    ++p;
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
    std::string value;
    if (p < text.size() && text[p] == '"') {
      for (++p; p < text.size() && text[p] != '"'; ++p) {
        // A backslash makes the next character literal, so an escaped quote does not end the
        // value.
        if (text[p] == '\\' && p + 1 < text.size()) ++p;
        value += text[p];
      }
    } else {
      while (p < text.size() && text[p] != ';' && text[p] != ' ' && text[p] != '\t')
        value += text[p++];
    }
    // The starred form, traced: "UTF-8''my%20file.txt" loses everything up to the second
    // apostrophe, then %20 gives 2 * 16 + 0 = 32, a blank, and the result is "my file.txt". The
    // bytes stay in the charset the value named; nothing is converted.
    if (extended) {
      // charset'language'percent-encoded
      size_t q = value.find('\'');
      size_t q2 = q == std::string::npos ? q : value.find('\'', q + 1);
      if (q2 != std::string::npos) value.erase(0, q2 + 1);
      std::string plain;
      for (size_t i = 0; i < value.size(); ++i) {
        int h, l;
        // A percent sign without two hex digits behind it is kept as an ordinary character.
        if (value[i] == '%' && i + 2 < value.size() && (h = HexValue(value[i + 1])) >= 0 &&
            (l = HexValue(value[i + 2])) >= 0) {
          plain += char(h * 16 + l);
          i += 2;
        } else {
          plain += value[i];
        }
      }
      value = plain;
    }
    return value;
  }
  return {};
}

}  // namespace

namespace {

// Base64 values by byte; 64 for "=", -1 for the rest.
const signed char* Base64Values() {
  static const auto table = [] {
    std::vector<signed char> t(256, -1);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) t[(unsigned char)alphabet[i]] = (signed char)i;
    // The value 64 lets IsBase64Line accept "=" as part of a line while Base64Value still reports
    // it as no digit.
    t['='] = 64;
    return t;
  }();
  return table.data();
}

}  // namespace

int Base64Value(char c) {
  int v = Base64Values()[(unsigned char)c];
  return v == 64 ? -1 : v;
}

bool IsBase64Line(std::string_view line) {
  if (line.empty()) return false;
  const signed char* t = Base64Values();
  for (char c : line)
    if (t[(unsigned char)c] < 0) return false;
  return true;
}

// Appends to out and does not clear it. After a false return out may already hold the bytes
// decoded before the bad spot.
bool DecodeBase64(std::string_view text, std::string& out, std::string& error) {
  const signed char* t = Base64Values();
  out.reserve(out.size() + text.size() / 4 * 3 + 3);
  unsigned acc = 0;
  int bits = 0;
  size_t count = 0;
  bool padded = false;
  for (char c : text) {
    int v = t[(unsigned char)c];
    if (v == 64) {
      padded = true;
      continue;
    }
    if (v < 0 || padded) {
      error = padded ? "data after the \"=\" that ends it"
                     : std::string("character \"") + c + "\" is not Base64";
      return false;
    }
    // Each character adds 6 bits, and a byte leaves as soon as 8 are there. "TW" is 19 and 22: acc
    // = 19 * 64 + 22 = 1238 with 12 bits, 1238 >> 4 = 77, the letter M, and 4 bits wait. Older
    // bits drop off the top of acc harmlessly, as the mask takes just the low 8.
    acc = (acc << 6) | unsigned(v);
    bits += 6;
    ++count;
    if (bits >= 8) {
      bits -= 8;
      out += char((acc >> bits) & 0xFF);
    }
  }
  // Two characters left over carry one byte and three carry two, so missing "=" signs are
  // accepted. A single one holds 6 bits, too few for a byte, which means data was lost.
  if (count % 4 == 1) {
    error = "the data is cut off (its length does not fit Base64)";
    return false;
  }
  return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (Lower(text[i]) != Lower(prefix[i])) return false;
  return true;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void Say(const char* program, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", program, message.c_str());
}

int Deliver(const char* program, const Target& target, const std::string& bytes, int mode) {
  std::string error;
  if (!WriteTarget(target, bytes, mode, error)) {
    Say(program, error);
    return 1;
  }
  Say(program, target.path + ": " + std::to_string(bytes.size()) + " bytes written");
  return 0;
}

int Main(int argc, char** argv, const char* usage, DecodeFunction decode) {
  if (argc == 2 && std::string(argv[1]) == "--help") {
    std::fputs(usage, stdout);
    return 0;
  }
  if (argc < 2 || argc > 3) {
    std::fputs(usage, stderr);
    return 1;
  }
  // An absent output name becomes the empty string, which ChooseTarget takes as "not named".
  return decode(argv[1], argc == 3 ? argv[2] : "");
}

bool ReadLines(const std::string& path, std::vector<std::string>& lines, std::string& error) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = Errno(path);
    return false;
  }
  std::string data;
  struct stat st;
  // The size is a hint to save reallocations; the loop below reads until the end whatever fstat
  // said, so input without a known size works too.
  if (fstat(fd, &st) == 0 && st.st_size > 0) data.reserve(size_t(st.st_size));
  char buf[1 << 16];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = Errno(path);
      close(fd);
      return false;
    }
    if (n == 0) break;
    data.append(buf, size_t(n));
  }
  close(fd);
  lines.clear();
  // A final line feed adds no empty last line, while empty lines in between are kept: "a\n\nb\n"
  // gives "a", "" and "b". SkipHeaderBlock depends on these empty lines.
  for (size_t from = 0; from < data.size();) {
    size_t lf = data.find('\n', from);
    size_t end = lf == std::string::npos ? data.size() : lf;
    size_t cut = end;
    while (cut > from && (data[cut - 1] == ' ' || data[cut - 1] == '\t' || data[cut - 1] == '\r'))
      --cut;
    lines.emplace_back(data, from, cut - from);
    from = end + 1;
  }
  return true;
}

std::string SafeDataName(std::string_view name) {
  // Backslash and colon count as separators as well, so a DOS path is cut too: "C:\tmp\a.txt"
  // gives "a.txt". A name of dots alone, such as "..", ends up empty.
  size_t cut = name.find_last_of("/\\:");
  std::string last(cut == std::string_view::npos ? name : name.substr(cut + 1));
  while (!last.empty() && (last.back() == ' ' || last.back() == '.')) last.pop_back();
  size_t lead = 0;
  while (lead < last.size() && last[lead] == ' ') ++lead;
  last.erase(0, lead);
  // One control character rejects the whole name; bytes from 128 up pass, so names in UTF-8
  // survive.
  for (unsigned char c : last)
    if (c < 32 || c == 127) return {};
  // A leading dot would make a hidden file the user never sees.
  while (!last.empty() && last[0] == '.') last.erase(0, 1);
  return last;
}

bool ChooseTarget(const std::string& input, const std::string& named, const std::string& from_data,
                  const std::string& fallback_ext, Target& target, std::string& message) {
  // The message may also be filled on success, as a notice that the name was changed. Callers must
  // judge by the return value, not by the text.
  message.clear();
  if (!named.empty()) {
    target = {named, true};
    return true;
  }
  if (!from_data.empty()) {
    std::string safe = SafeDataName(from_data);
    if (safe.empty()) {
      message = "the data names no usable file (\"" + from_data + "\"); give an output name";
      return false;
    }
    if (safe != from_data)
      message = "the data names \"" + from_data + "\"; writing \"" + safe +
                "\" in the working folder only";
    target = {safe, false};
    return true;
  }
  std::string stem = input;
  size_t slash = stem.find_last_of('/');
  size_t dot = stem.find_last_of('.');
  // A dot in a folder name is no extension: "mail.d/part" keeps its stem, "mail.txt" becomes
  // "mail" plus the fallback extension.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) stem.erase(dot);
  target = {stem + fallback_ext, false};
  return true;
}

bool TargetFree(const Target& target, std::string& error) {
  struct stat st;
  // A user-named target is looked at with stat, which follows a link to a folder. The other case
  // uses lstat, so even a link that points nowhere counts as an existing file.
  if (target.replace) {
    if (stat(target.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      error = target.path + " is a folder";
      return false;
    }
    return true;
  }
  if (lstat(target.path.c_str(), &st) == 0) {
    error = Existing(target.path);
    return false;
  }
  return true;
}

bool WriteTarget(const Target& target, const std::string& bytes, int mode, std::string& error) {
  if (!TargetFree(target, error)) return false;
  std::string work = FolderOf(target.path) + "/.kvl-decode-XXXXXX";
  // mkstemp writes the final name into the string itself, which is why work must be modifiable.
  // The file starts out readable by its owner alone.
  int fd = mkstemp(work.data());
  if (fd < 0) {
    error = Errno(FolderOf(target.path));
    return false;
  }
  // The error text is built first, since close and unlink may overwrite errno.
  auto fail = [&](const std::string& what) {
    error = Errno(what);
    close(fd);
    unlink(work.c_str());
    return false;
  };
  for (size_t done = 0; done < bytes.size();) {
    // write may take fewer bytes than offered, so the loop continues from what was done.
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(target.path);
    done += size_t(n);
  }
  mode_t bits = 0666;
  if (mode >= 0) bits = mode_t(mode) & 0777;
  // The umask can be read only by setting it, hence the second call that puts it back. With a mask
  // of 022, the default 0666 becomes 0644.
  mode_t mask = umask(0);
  umask(mask);
  if (fchmod(fd, bits & ~mask) != 0) return fail(target.path);
  // Some file systems report a failed write only at close, so the file is not moved into place
  // before this succeeds.
  if (close(fd) != 0) {
    error = Errno(target.path);
    unlink(work.c_str());
    return false;
  }
  if (target.replace) {
    if (rename(work.c_str(), target.path.c_str()) == 0) return true;
  } else {
    // Never replaces a file that came into being meanwhile.
    if (renameat2(AT_FDCWD, work.c_str(), AT_FDCWD, target.path.c_str(), RENAME_NOREPLACE) == 0)
      return true;
    // Where the kernel or file system lacks the no-replace rename, a hard link serves: it too
    // fails when the name exists. The work name is then removed and the data remains under the
    // target's.
    if ((errno == EINVAL || errno == ENOSYS) && link(work.c_str(), target.path.c_str()) == 0) {
      unlink(work.c_str());
      return true;
    }
    if (errno == EEXIST) {
      error = Existing(target.path);
      unlink(work.c_str());
      return false;
    }
  }
  error = Errno(target.path);
  unlink(work.c_str());
  return false;
}

std::string MimeFileName(const std::vector<std::string>& header_lines) {
  // Join continuation lines to their header.
  std::vector<std::string> headers;
  for (const std::string& l : header_lines) {
    if (IsContinuation(l) && !headers.empty())
      headers.back() += " " + l;
    else
      headers.push_back(l);
  }
  // Held back until all headers are seen, because a Content-Disposition further down takes
  // precedence.
  std::string from_type;
  for (const std::string& h : headers) {
    if (StartsWithNoCase(h, "content-disposition:")) {
      std::string v = Parameter(h, "filename");
      if (!v.empty()) return v;
    } else if (StartsWithNoCase(h, "content-type:") && from_type.empty()) {
      from_type = Parameter(h, "name");
    }
  }
  return from_type;
}

std::string MimeBoundary(const std::vector<std::string>& header_lines) {
  std::string type;
  for (const std::string& l : header_lines) {
    if (StartsWithNoCase(l, "content-type:")) type = l;
    else if (!type.empty() && IsContinuation(l)) type += " " + l;
    else if (!type.empty()) break;
  }
  if (type.empty()) return {};
  std::string lower;
  for (char c : type) lower += (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
  // The test runs on a lower-case copy, but the boundary is taken from the original, since
  // boundaries are case-sensitive.
  if (lower.find("multipart/") == std::string::npos) return {};
  return Parameter(type, "boundary");
}

bool HasTransferEncoding(const std::vector<std::string>& header_lines, std::string_view encoding) {
  for (const std::string& h : header_lines) {
    if (!StartsWithNoCase(h, "content-transfer-encoding:")) continue;
    std::string v;
    // 26 is the length of "content-transfer-encoding:". The value is lowered here, so encoding
    // must be passed in lower case.
    for (char c : h.substr(26)) v += (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
    if (v.find(encoding) != std::string::npos) return true;
  }
  return false;
}

size_t SkipHeaderBlock(const std::vector<std::string>& lines, size_t from,
                       std::vector<std::string>* header) {
  size_t i = from;
  if (i >= lines.size() || !IsHeaderLine(lines[i])) return from;
  while (i < lines.size() && (IsHeaderLine(lines[i]) || (i > from && IsContinuation(lines[i]))))
    ++i;
  // A run that stops at other text was no header block, so a sentence such as "Note: see below"
  // followed by prose is left to the caller. Reaching the end of the input counts as an end.
  if (i < lines.size() && !lines[i].empty()) return from;
  if (header) header->assign(lines.begin() + long(from), lines.begin() + long(i));
  return i < lines.size() ? i + 1 : i;
}

}  // namespace decoder
