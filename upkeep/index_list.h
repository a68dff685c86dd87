// Pieces of the index list that are worked out apart from the screen.
#pragma once

#include <string>

namespace kv {

// The 80-character list line of an entry (two index lines) with its mark text over
// columns 75-80; FromColumn picks the sender or the addressee.
std::string IndexListLine(std::string line1, std::string line2, int mark, bool from_column);
// Column heading of row 3 (arrows down) or of the row above the status row (arrows up).
std::string IndexListHeading(bool from_column, bool arrows_up);
// Top item after PgUp / PgDn, for `rows` list rows, the current top and page end.
// The classic 40/39/19 steps hold for 20 rows; other heights page by their rows.
constexpr int kClassicRows = 20;
int PageUpTop(int top, int page_end, int item_count, int rows);
int PageDownTop(int page_end, int item_count, int rows);

}  // namespace kv
