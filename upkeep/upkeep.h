// The index list and the rewrite operations.
#pragma once

#include <string>

namespace kv {

struct App;

void ShowIndexList(App& app);
// Flush, rewrite, join or extract by PendingAction.
void Rewrite(App& app);
// Before a single source is read: finishes a rewrite of it that a run of this program
// left unfinished when it died, and removes that run's lock and work files, saying so
// on the status row.
void RecoverSource(App& app);

// Whether a source can still be read: by opening it and reading its first byte.
// Unreadable leaves the DOS error in `error`.
enum class SourceState { Readable, Empty, Missing, Unreadable };
SourceState ProbeSource(App& app, const std::string& name, int& error);

}  // namespace kv
