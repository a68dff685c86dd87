// Command-line parsing: source words and switches.
#pragma once

#include <string>
#include <vector>

namespace kv {

struct App;
class DosFs;

// Parses the command line (already turned into DOS names). Returns false when the
// program is to stop (the row probe failed and the user pressed a key).
bool ParseCommandLine(App& app, const std::string& line);
// Joins argv into the command line the parser sees: host paths become DOS names,
// "--help" becomes "/?". Sets `version` when --version was given.
std::string CommandLineFromArgs(const DosFs& fs, const std::vector<std::string>& args,
                                bool& version);

}  // namespace kv
