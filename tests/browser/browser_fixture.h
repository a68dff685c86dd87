// Browser test helpers: a browse driven by keys, and files with a given size and date
// for listing tests (sizes are sparse, so a gigabyte costs nothing; dates are local
// noon of the given day).
#pragma once

#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "browser/browser.h"
#include "common/app.h"
#include "platform/console.h"
#include "platform/script_console.h"
#include "support/test_app.h"

namespace kv::test {

inline int64_t LocalNoon(int year, int month, int day) {
  struct tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  return int64_t(mktime(&t));
}

inline void SetDate(const std::string& host, int year, int month, int day) {
  struct timeval tv[2] = {};
  tv[0].tv_sec = tv[1].tv_sec = time_t(LocalNoon(year, month, day));
  utimes(host.c_str(), tv);
}

// A file under the temp drive with `size` bytes (sparse) dated year-month-day.
inline void MakeFile(const TempDir& dir, const std::string& rel, uint64_t size, int year = 2020,
                     int month = 1, int day = 1) {
  std::filesystem::path p = std::filesystem::path(dir.path()) / rel;
  std::filesystem::create_directories(p.parent_path());
  { std::ofstream out(p, std::ios::binary | std::ios::trunc); }
  if (size > 0) (void)truncate(p.c_str(), off_t(size));
  SetDate(p.string(), year, month, day);
}

// Browses `spec` with the keys; false (and a failure) when the keys ran out, `ended`
// set when the browser ended the program.
inline bool BrowseKeys(App& app, ScriptConsole& con, const std::string& keys,
                       const std::string& spec, bool& ended) {
  app.s.BrowseSpec = spec;
  con.Type(keys);
  try {
    Browse(app);
  } catch (const ScriptExhausted& e) {
    ADD_FAILURE() << "keys ran out:\n" << e.screen;
    return false;
  } catch (const ProgramEnd&) {
    ended = true;
  }
  return true;
}

}  // namespace kv::test
