// Whether an index's item start is where the folder's reading mode begins an item, so
// a rewrite never copies from the middle of a message.
#pragma once

#include <cstdint>
#include <string>

#include "common/shared.h"
#include "platform/dos_fs.h"

namespace kv {

// News/Mail: at the file's start, or after a line that is exactly "." (or the mail
// separator, which splits a digest).
bool NewsItemStartsAt(DosFile& f, int64_t start, bool lf, const std::string& separator);
// Mail/fuzzy: at the file's start, or after an empty line.
bool FuzzyItemStartsAt(DosFile& f, int64_t start, bool lf);
// Mail/mbox: at a postmark line, at the file's start or after an empty line.
bool MboxItemStartsAt(DosFile& f, int64_t start, bool lf);
// The rule of `mode`; modes without a position rule accept any start.
bool ItemStartsAt(Mode mode, DosFile& f, int64_t start, bool lf, const std::string& separator);

}  // namespace kv
