// The item loader: one item of the open source, its display lines made as they are
// shown (by the wrap or cut rule, or one per source line in long-item mode), and
// header condensing.
#pragma once

#include <cstdint>

namespace kv {

struct App;

constexpr int64_t kMemoryReserve = 32772;

enum class LoadResult { Ok, Leave };

// Loads CurrentItem into app.loaded. Leave: the user left at the long-item prompt, or
// there was too little memory; SourceFile and BrowseSpec then say where to go.
LoadResult LoadItem(App& app);


}  // namespace kv
