// Directory listing, sort, file-series collection and the browser screen.
#pragma once

#include <string>

namespace kv {

struct App;

// Browser screen on BrowseSpec; returns a chosen file in BrowseSpec, a typed path in
// BrowseSpec and SourceFile, or ExitRequest = 1.
void Browse(App& app);
// Builds (and sorts) the list for BrowseSpec; in series mode collects the series.
void BuildList(App& app);
void SortEntries(App& app);
// With SeriesActive and BrowseSpec naming a file of the series: fills SeriesPath,
// SeriesRoot, SeriesExt and leaves BrowseSpec on the first member.
void StartFileSeries(App& app);
// Collects the series list for SeriesPath/SeriesRoot/SeriesExt/SeriesKind.
void CollectSeries(App& app);
// The pop-up list window. Target mode serves the browser's copy dialog, buffer mode
// the buffer-file dialogs. `list_file` is the DOS name of the list file to show ("" for
// none); `target_list_path` is the caller's list path (changed by "*"); with
// `start_in_dir_view` (or in target mode with an empty list path) it opens on the
// directory view. The chosen line is left in BrowseSpec; the browser's directory list
// and split-path values are as they were at the call.
// ESC on a window without a line chooses nothing: BrowseSpec stays as the caller left it.
enum class ListMode { Target, Buffer };
void PickFromList(App& app, ListMode mode, const std::string& list_file,
                  std::string& target_list_path, bool start_in_dir_view);

// The browser's key row and the status row below it (also used by its commands).
void WriteKeyLines(App& app);

}  // namespace kv
