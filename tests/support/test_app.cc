/*
 * Gives tests a throwaway host folder and a whole App whose drive C: is that folder, the folder
 * being made first because the file system is built on its path.
 */
#include "support/test_app.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kv::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "kvtest-XXXXXX").string();
  // mkdtemp replaces the X's in place, so tmpl holds the real name afterwards.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path_, ec);
}

void TempDir::Write(const std::string& rel, const std::string& bytes) const {
  fs::path p = fs::path(path_) / rel;
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string TempDir::Read(const std::string& rel) const {
  std::ifstream in(fs::path(path_) / rel, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool TempDir::Exists(const std::string& rel) const { return fs::exists(fs::path(path_) / rel); }

void TempDir::MakeDir(const std::string& rel) const { fs::create_directories(fs::path(path_) / rel); }

TestApp::TestApp(int rows)
    : con(rows), fs({{'C', dir.path()}}, 'C', ""), cmd(fs, con), app(con, fs, cmd) {
  app.s.ScreenRows = rows;
  // A screen of 25 rows leaves 24 for text.
  app.s.TextRows = rows - 1;
  SetUpKeyTables(app);
}

}  // namespace kv::test
