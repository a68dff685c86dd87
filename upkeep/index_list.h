// Pieces of the index list that are worked out apart from the screen.
#pragma once

#include <string>
#include <string_view>

namespace kv {

// The 80-character list line of an entry (two index lines) with its mark text over
// columns 75-80; FromColumn picks the sender or the addressee.
std::string IndexListLine(std::string line1, std::string line2, int mark, bool from_column);
// A field of an index entry (sender or subject, as the entry holds it) as the list
// shows it decoded in `width` columns: encoded words decoded (a word cut short as far as it goes), UTF-8
// text as characters where the terminal shows UTF-8, cut or padded to its columns,
// as UTF-8. "" when the field shows as it stands (code page 437).
std::string DecodedListField(std::string_view raw, int width, bool utf8_terminal);
// Column heading of row 3 (arrows down) or of the row above the status row (arrows up).
std::string IndexListHeading(bool from_column, bool arrows_up);
// Top item after PgUp / PgDn, for `rows` list rows, the current top and page end.
// The classic 40/39/19 steps hold for 20 rows; other heights page by their rows.
constexpr int kClassicRows = 20;
int PageUpTop(int top, int page_end, int item_count, int rows);
int PageDownTop(int page_end, int item_count, int rows);

}  // namespace kv
