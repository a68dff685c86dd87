// A whole App on a scripted console and a private drive C:, for fuzz targets.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/app.h"
#include "platform/command.h"
#include "platform/dos_fs.h"
#include "platform/script_console.h"

namespace kv::fuzz {

// One folder for the whole run, removed at exit; inputs are written into it.
inline const std::string& Folder() {
  static char tmpl[] = "/tmp/kvfuzz-XXXXXX";
  static const std::string dir = [] {
    if (!mkdtemp(tmpl)) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(tmpl, ec);
    });
    return std::string(tmpl);
  }();
  return dir;
}

inline void WriteInput(const std::string& name, const uint8_t* data, size_t size) {
  std::ofstream out(Folder() + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

struct FuzzApp {
  FuzzApp() : con(25), fs({{'C', Folder()}}, 'C', ""), cmd(fs, con), app(con, fs, cmd) {}
  ScriptConsole con;
  DosFs fs;
  CommandRunner cmd;
  App app;
};

// A broken rule stops the fuzzer with the input that broke it.
inline void Require(bool ok) {
  if (!ok) std::abort();
}

}  // namespace kv::fuzz
