// How much memory the system has free for the tables of one item load.
#pragma once

#include <cstdint>

namespace kv {

// What the system reports available for new allocations (MemAvailable), in bytes;
// 0 when it cannot be told.
int64_t AvailableMemory();

// The memory one item load may take: a quarter of what is available, at least 64 MiB
// (also when nothing could be told) and at most 2 GiB.
int64_t LoadMemoryBudget(int64_t available);

}  // namespace kv
