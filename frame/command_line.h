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
// What the arguments ask for: the program, or only a text on standard output.
enum class ArgsRequest { Run, Help, Version };
// Joins argv into the command line the parser sees: host paths become DOS names.
// "--help" or "--version" (the first of them given) is left in `request`.
std::string CommandLineFromArgs(const DosFs& fs, const std::vector<std::string>& args,
                                ArgsRequest& request);

}  // namespace kv
