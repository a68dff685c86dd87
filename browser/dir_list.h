// The pieces of a directory listing: 26-character entry lines, their sort order and
// the file-series filter. Pure functions, so the formats can be checked on their own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

struct App;

constexpr size_t kEntryWidth = 26;
// Written over the line of a deleted file.
inline const std::string kDeletedEntry = "--------.---        ------";
// The single line of a directory that yields nothing.
inline const std::string kEmptyEntry = std::string(kEntryWidth, '\0');
// Date columns of a file whose date cannot be read.
inline const std::string kUnknownDate = "??????";

// Columns 1-12: ROOT, blanks to 8, "." and the extension padded to 3; a name without
// extension padded to 12. Directories: padded to 12 without a dot, else unchanged.
std::string NameField(std::string_view name, bool is_dir);
// The size as digits up to 999999, then in k (1024), M, G ... rounded down: at most 7.
std::string SizeField(uint64_t size);
// "YYMMDD" of a local time, or "??????" when it cannot be converted.
std::string DateField(int64_t mtime);
// The whole line: name field, second field ending in column 19, blank, date.
std::string EntryLine(std::string_view name, bool is_dir, uint64_t size, int64_t mtime);
std::string DirEntryLine(std::string_view name);
// Name an entry stands for: the name field with blanks (and NULs) removed.
std::string EntryName(std::string_view line);
bool IsDirEntry(std::string_view line);
// A folder entry of a Maildir ("[Maildir]" where others show "[DIR]").
bool IsMaildirEntry(std::string_view line);
// Blank or NUL throughout (the empty line).
bool IsBlankEntry(std::string_view line);

// Sort order inside the directory part and the file part (true: a before b).
// key: "" or "r" name, "e" extension, "d" date (newest first).
bool DirEntryBefore(std::string_view a, std::string_view b);
bool FileEntryBefore(std::string_view a, std::string_view b, std::string_view key);

// File-series filter on a 12-character name field; root and ext already upper case.
bool SeriesMember(std::string_view field, bool is_dir, int kind, std::string_view root,
                  std::string_view ext);

// Browse and list-only mode: the sorted list of BrowseSpec's directory in app.dir,
// with CurrentPath and SplitDrive set; a failing first search shows its message.
void ListDirectory(App& app);
// A drive can be changed to when its root can be listed. Nothing is written there: a
// root we may not write to ("/" for an ordinary user) is still a drive to read from.
bool DriveReady(App& app, char letter);

}  // namespace kv
