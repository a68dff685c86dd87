// The scanner and the item loader read sources with the platform's line reader, which
// keeps a line only up to a given length.
#pragma once

#include "platform/dos_fs.h"

namespace kv {

using SourceReader = LineReader;

}  // namespace kv
