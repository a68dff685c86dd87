// Character remapping helpers shared by the configuration reader and the prompt.
// MapLine, RemapPrompt and LoadCharList are declared in viewer/viewer.h.
#pragma once

#include <string>

namespace kv {

struct App;
class LineReader;

// Reads one line of a list or configuration file: CR LF and LF line ends both end a
// line, a line beginning with ^Z ends the file. False at the end or on a read error.
bool ReadListLine(LineReader& in, std::string& line);
// The DOS name under which a char-list file can be opened: the name itself, then the
// path search, then the folders of the shipped helpers; "" when it is nowhere.
std::string FindListFile(App& app, const std::string& name);

}  // namespace kv
