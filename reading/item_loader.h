// The item loader: one item of the open source as display lines (line table) or as line
// positions (long-item mode), header condensing, and the loop that hands each loaded
// item to the viewer.
#pragma once

#include <cstdint>

namespace kv {

struct App;

constexpr int64_t kMemoryReserve = 32772;

enum class LoadResult { Ok, Leave };

// Loads CurrentItem into app.loaded. Leave: the user left at the long-item prompt, or
// there was too little memory; SourceFile and BrowseSpec then say where to go.
LoadResult LoadItem(App& app);

// Run items: load CurrentItem and view it until the viewer asks to leave; then the
// tables are released and the long-item decision and LF-only flag cleared.
void RunItems(App& app);

}  // namespace kv
