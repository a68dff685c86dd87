// The application: shared state, the tables of every subsystem and the platform
// services. Each subsystem's screens are free functions taking App&.
#pragma once

#include <cstdint>

#include "common/browser_state.h"
#include "common/keys.h"
#include "common/reading_state.h"
#include "common/shared.h"
#include "common/viewer_state.h"
#include "platform/console.h"
#include "platform/memory.h"

namespace kv {

class Console;
class DosFs;
class CommandRunner;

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
  MaildirState maildir;
  ViewerState view;
  CharList charlist;

  std::string command_line;        // as given, before parsing
  std::string config_file;         // the configuration file read at start-up, "" if none
  bool rows_auto = false;          // its screen height is "auto"
  // "Free memory" for one item load; tests lower it to reach the limits.
  int64_t memory_budget = LoadMemoryBudget(AvailableMemory());
};

}  // namespace kv
