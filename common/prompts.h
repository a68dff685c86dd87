// Helpers every screen shares: colours, the status prompt, title bar, status line,
// beeps, the two error handlers, path split and search, wrap toggle, memory message
// and the row probe.
#pragma once

#include <string>
#include <string_view>

namespace kv {

struct App;

void TextColors(App& app);
void PromptColors(App& app);

// Status row cleared in the prompt colours, cursor at its column 2, prompt colours set.
void StatusPrompt(App& app);
// The key row above the status row cleared in the prompt colours, cursor at its
// column 2, prompt colours set.
void KeyRowPrompt(App& app);
// Status row cleared in the text colours, cursor at column 2.
void ClearStatusRow(App& app);
// Three code-254 characters at column 2 of the status row (busy).
void ShowBusy(App& app);
// Screen cleared, title on row 1, bar on row 2, cursor row 2 column 2, prompt colours.
void TitleBar(App& app);
// The viewer's status line: "Msg.#" / "File#", number, " of", count, type, file, and
// a tag after the file (the view of a MIME item) when given.
void StatusLine(App& app, int current, int count, std::string_view tag = {});
std::string FormatLabel(const App& app);   // "News/Mail", "Mail/fuzzy", ...

void ErrorBeep(App& app);      // 800 Hz, 2 ticks
// An outside program could not be started: the error beep and "Cannot run NAME !" on the
// status row until a key is pressed, before the caller draws its screen again.
void CannotRun(App& app, const std::string& program);
void AttentionBeep(App& app);  // 400 Hz, 2 ticks
void MemoryBeep(App& app);     // 800 Hz, 3 ticks

// A number in the program's number format: " 12 " or "-3 ".
std::string NumberText(long long n);
std::string Trim(std::string_view s);
std::string TrimRight(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string Upper(std::string_view s);
std::string Lower(std::string_view s);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
// The last n characters of a text (all of it when it is shorter), for names that must
// fit a status row or a window.
std::string LastChars(std::string_view text, size_t n);

// Error handlers: the quiet one sets ErrorFlag (2 for error 14 when asked);
// the disk one shows its message, waits for a key and sets DiskErrorFlag.
// Both return true when err is not 0, so call sites read "if (Quiet(app, e)) ...".
bool QuietHandler(App& app, int err, bool string_space_is_2 = false);
bool DiskMessageHandler(App& app, int err);

// Split BrowseSpec into SplitDrive, SplitDir, SplitRoot, SplitExt, SplitName and
// CurrentPath; BrowseSpec keeps only the name part.
void SplitPath(App& app);
// Find the name in BrowseSpec in CurrentPath, the current directory, then PATH;
// BrowseSpec = where it was found (directory + name) or "".
void SearchPath(App& app);

// Our folder under an XDG base folder: $`variable`/kovalin, else
// $HOME/`fallback`/kovalin, as a host path; "" when neither is set.
std::string XdgHostFolder(const App& app, const char* variable, const char* fallback);
// The user's own configuration folder, $XDG_CONFIG_HOME/kovalin (else
// ~/.config/kovalin), as a DOS name with a trailing backslash; "" when neither is set.
std::string UserConfigFolder(App& app);
std::string UserConfigHostFolder(const App& app);  // the same as a host path
// The name in that folder when a file of that name is there, else "".
std::string FindInUserConfig(App& app, const std::string& name);

// Ctrl+F1 everywhere: the screen cleared in the text colours, the notice, then the
// user's shell; the caller redraws.
void ShellWithNotice(App& app);

void WrapToggle(App& app);
void MemoryMessage(App& app);
// Cursor to row ScreenRows; false (and ErrorFlag set) when the screen has fewer rows.
bool RowProbe(App& app);

// The DOS name of the temporary folder ($TMPDIR, else /tmp) with a trailing
// backslash, for work files of folders we may not write to; "" when no drive maps it.
std::string TempFolder(App& app);
// True when a file of that name can be created (it is created empty, then removed).
bool CanCreate(App& app, const std::string& dos_name);

// Every path or file-name answer: "/" becomes "\".
std::string SlashesToBackslashes(std::string s);

}  // namespace kv
