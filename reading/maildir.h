// Maildir sources: a folder holding cur/, new/ and tmp/ is read as one source of the
// messages in new/ and cur/, oldest delivery first. Its index and message list live in
// the user's cache folder, never inside the Maildir; item marks are the files' flags.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "reading/index_file.h"

namespace kv {

struct App;
class DosFile;

// SeriesKind of a Maildir read as a series of message files.
constexpr int kMaildirSeries = 4;

// True when the DOS folder holds the subfolders cur, new and tmp.
bool IsMaildir(App& app, const std::string& dos_dir);
// The Maildir whose cur/, new/ or tmp/ holds the file `dos_file` (a folder name ending
// with "\" stands for itself); "" when none does.
std::string MaildirAround(App& app, const std::string& dos_file);
// Takes the Maildir `dir` as the source: ReadingMode FileSeries with SeriesKind
// kMaildirSeries, SeriesPath the Maildir, SourceFile the Maildir itself, CurrentPath
// its parent folder (where the browser goes back to and where output files go).
void StartMaildir(App& app, const std::string& dir);
// True while the source being read is a Maildir.
bool MaildirSource(const App& app);
// After a Maildir was left: the series state cleared, the reading mode as before.
void EndMaildir(App& app);

// The index check of a Maildir: its cached list and index brought up to date with what
// new/ and cur/ hold now (only messages not listed yet are read), marks from flags.
CheckResult MaildirCheck(App& app);
// Message k as a name below SeriesPath ("cur\<name>"); a file renamed by another
// program meanwhile is found again by the unique part of its name.
std::string MaildirMemberName(const App& app, int k);

// The item marks as flags: delete T, bookmark F, replied R, by renaming the files.
void StoreMaildirFlags(App& app);
// The current item was shown: it gets S and moves from new/ to cur/.
void MarkMaildirSeen(App& app);
// Deletes the files of the items with the delete mark; the number that could not be.
int DeleteMarkedMessages(App& app);

// Delivers bytes [from, to) of `in` as a new message of the Maildir `dir`: written in
// tmp/ under a unique name, flushed, then renamed into new/. 0 or a DOS error;
// `made` gets the new file's name.
int DeliverToMaildir(App& app, const std::string& dir, DosFile& in, int64_t from, int64_t to,
                     std::string& made);

// Pure helpers of the naming convention (exposed for tests).
std::string UniquePart(std::string_view name);
std::string FlagsOf(std::string_view name);
// The name with its info part set to ":2," and the given flags in ASCII order.
std::string WithFlags(std::string_view name, std::string_view flags);
// The delivery time a name begins with (digits before a "."), 0 when none.
int64_t NameTime(std::string_view name);
// The microseconds after the time ("1700000000.M123456P..." gives 123456), 0 when none.
int64_t NameMicros(std::string_view name);

}  // namespace kv
