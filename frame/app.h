// The application: shared state, the tables of every subsystem and the platform
// services. Each subsystem's screens are free functions taking App&.
#pragma once

#include <cstdint>

#include "browser/browser_state.h"
#include "frame/keys.h"
#include "frame/shared.h"
#include "reading/reading_state.h"
#include "viewer/viewer_state.h"

namespace kv {

class Console;
class DosFs;
class CommandRunner;

// Ends the program from any screen; only the entry point (and tests) catch it.
struct ProgramEnd {
  int code = 0;
};

struct App {
  App(Console& c, DosFs& f, CommandRunner& r) : con(c), fs(f), cmd(r) {}

  Console& con;
  DosFs& fs;
  CommandRunner& cmd;

  Shared s;
  KeyTables keys;
  ItemTable items;
  LoadedItem loaded;
  DirListing dir;
  SeriesList series;
  ViewerState view;
  CharList charlist;

  std::string command_line;        // as given, before parsing
  int64_t memory_budget = 8 << 20; // "free memory" for one item load
};

}  // namespace kv
