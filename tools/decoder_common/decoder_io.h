// What the three decoders share: reading the hand-off file as lines, finding a file
// name in MIME headers, and writing the decoded bytes so that a name taken from a mail
// can neither leave the output folder nor replace a file that is already there.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace decoder {

// The input's lines without their line ends and trailing blanks, TABs and CRs: the
// reader pads every line to 80 blanks, and mailers add or drop trailing blanks.
bool ReadLines(const std::string& path, std::vector<std::string>& lines, std::string& error);

// Where the decoded bytes go.
struct Target {
  std::string path;      // host path
  bool replace = false;  // the user named it: an existing file may be replaced
};

// The target for the command line's output name, a name found in the data (only its
// last component, in the working folder) or, without either, `fallback_ext` beside the
// input. False with a message when a name from the data is unusable.
bool ChooseTarget(const std::string& input, const std::string& named, const std::string& from_data,
                  const std::string& fallback_ext, Target& target, std::string& message);

// A name from the data cut to its last component; "" when nothing usable is left.
std::string SafeDataName(std::string_view name);

// Writes bytes to the target through a work file in the same folder, so a failed or
// refused decode leaves nothing half written. mode: permission bits, or -1 for 0666
// less the umask.
bool WriteTarget(const Target& target, const std::string& bytes, int mode, std::string& error);

// True when the target may be written (it is missing, or it may be replaced).
bool TargetFree(const Target& target, std::string& error);

// The file name of a MIME header block: filename= of Content-Disposition, else name=
// of Content-Type; "" when none. Lines are header lines, continuation lines included.
std::string MimeFileName(const std::vector<std::string>& header_lines);

// The boundary= of a multipart Content-Type among header lines; "" when none.
std::string MimeBoundary(const std::vector<std::string>& header_lines);

// Whether the header lines mark their part's body with this transfer encoding
// ("base64", "quoted-printable").
bool HasTransferEncoding(const std::vector<std::string>& header_lines, std::string_view encoding);

// Header lines of a MIME part: a run of "Name: value" lines (with their continuation
// lines) ending at an empty line. Returns the index of the first line after the empty
// line when lines[from..] starts with such a block, else `from`.
size_t SkipHeaderBlock(const std::vector<std::string>& lines, size_t from,
                       std::vector<std::string>* header = nullptr);

// Base64: the value of one character (-1 outside the alphabet); a line made only of
// the alphabet and "="; the bytes of a text without blanks (false and a reason when it
// is not Base64).
int Base64Value(char c);
bool IsBase64Line(std::string_view line);
bool DecodeBase64(std::string_view text, std::string& out, std::string& error);

bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// The last component of a path, for messages that must fit a status row.
std::string BaseName(const std::string& path);

// Prints "program: message" on standard error.
void Say(const char* program, const std::string& message);

// Writes the decoded bytes (WriteTarget) and says where they went: 0, or 1 with the
// reason said.
int Deliver(const char* program, const Target& target, const std::string& bytes, int mode);

// A decoder's main: "--help" prints the usage; otherwise an input file and an optional
// output name go to decode, and a wrong count gets the usage on standard error.
using DecodeFunction = int (*)(const std::string& input, const std::string& named);
int Main(int argc, char** argv, const char* usage, DecodeFunction decode);

}  // namespace decoder
