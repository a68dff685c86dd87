// A source on the temporary drive read as the program reads it (index check, item
// loader, viewer), with the keys of a test; and helpers for the files it leaves.
#pragma once

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "frame/item_loop.h"
#include "common/app.h"
#include "common/prompts.h"
#include "reading/reading.h"
#include "viewer/screen_fixture.h"

namespace kv::test {

inline const std::pair<int, int> kErrorBeep{800, 2}, kAttentionBeep{400, 2};
using Tones = std::vector<std::pair<int, int>>;

// "MAIL/BOX.TXT" as the DOS name "C:\MAIL\BOX.TXT".
inline std::string DosName(const std::string& rel) {
  return "C:\\" + SlashesToBackslashes(rel);
}

// Items of a regular folder, each ending with its "." line; `eol` ends every line.
inline std::string MailItem(int n, const std::string& eol = "\r\n") {
  const std::string i = std::to_string(n);
  return "From: Sender " + i + " <s" + i + "@example.org>" + eol + "To: Reader <r@example.org>" +
         eol + "Date: Mon, " + i + " Jan 2024 10:00:00" + eol + "Subject: Item number " + i +
         eol + eol + "Body of item " + i + ", first line." + eol + "Second line of item " + i +
         "." + eol + "." + eol;
}

inline std::string Folder(int items, const std::string& eol = "\r\n") {
  std::string text;
  for (int n = 1; n <= items; ++n) text += MailItem(n, eol);
  return text;
}

struct Reading : ScreenApp {
  Reading() {
    // No editor, printer spooler or helper of the machine can answer by accident.
    base.dir.MakeDir("BIN");
    app.fs.SetEnv("PATH", HostPath("BIN"));
  }
  std::string HostPath(const std::string& rel) const { return base.dir.path() + "/" + rel; }
  // Writes a source and makes it the one to read in `mode`.
  void Source(const std::string& rel, const std::string& bytes, Mode mode = Mode::MailNews) {
    base.dir.Write(rel, bytes);
    app.s.SourceFile = DosName(rel);
    app.s.ReadingMode = mode;
    FindIndex(app);
  }
  // Reads the source with the keys; true when the viewer left (keys not run out).
  bool Read(const std::string& keys) {
    con.Type(keys);
    return Run([&] { ReadSource(app); });
  }
  std::string File(const std::string& rel) const { return base.dir.Read(rel); }
  bool Exists(const std::string& rel) const { return base.dir.Exists(rel); }
  // The status row when key k (0-based) was awaited, without trailing blanks.
  std::string StatusAt(size_t k) const { return ShotAt(k).Trimmed(app.s.ScreenRows); }
  // The first shot whose status row begins with `text` at column 2; -1 when none.
  int FirstStatus(const std::string& text) const {
    for (size_t k = 0; k < con.shots.size(); ++k)
      if (StatusAt(k).rfind(" " + text, 0) == 0) return int(k);
    return -1;
  }
};

// An executable shell script in the temporary drive.
inline void Script(const TempDir& dir, const std::string& rel, const std::string& body) {
  dir.Write(rel, "#!/bin/sh\n" + body);
  chmod((dir.path() + "/" + rel).c_str(), 0755);
}

}  // namespace kv::test
