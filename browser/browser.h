// Directory listing, sort, file-series collection and the browser screen.
#pragma once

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
// The browser's key row and the status row below it (also used by its commands).
void WriteKeyLines(App& app);

}  // namespace kv
