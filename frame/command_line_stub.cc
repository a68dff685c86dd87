// Placeholder until the command-line parser lands: one source word, no switches.
#include "frame/app.h"
#include "frame/command_line.h"
#include "frame/prompts.h"
#include "platform/dos_fs.h"

namespace kv {

// Takes the whole trimmed line as one word, inner blanks included: "?" or "/?" (which
// CommandLineFromArgs makes from --help) asks for help, a line without a slash becomes the source,
// and anything else is ignored, with true returned in each case.
bool ParseCommandLine(App& app, const std::string& line) {
  std::string word = Trim(line);
  if (word == "?" || word == "/?") {
    app.s.ShowHelp = 1;
    return true;
  }
  if (!word.empty() && word.find('/') == std::string::npos) {
    app.s.SourceFile = word;
    app.s.CmdLineSource = 1;
    app.s.BrowseSpec.clear();
  }
  return true;
}

std::string CommandLineFromArgs(const DosFs& fs, const std::vector<std::string>& args,
                                bool& version) {
  version = false;
  std::string line;
  for (const auto& a : args) {
    std::string w = a;
    if (w == "--help") w = "/?";
    if (w == "--version") {
      version = true;
      continue;
    }
    // The find comes first, so front() is not reached for an empty argument.
    if (w.find('/') != std::string::npos && w.front() != '/') w = fs.ToDos(w);
    if (!line.empty()) line += ' ';
    line += w;
  }
  return line;
}

}  // namespace kv
