// The index list and the rewrite operations.
#pragma once

namespace kv {

struct App;

void ShowIndexList(App& app);
// Flush, rewrite, join or extract by PendingAction.
void Rewrite(App& app);

}  // namespace kv
