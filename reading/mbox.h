// Unix mailboxes: the "From " line (postmark) that begins every message, read and
// written the way delivery agents and other mail programs do.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace kv {

// A postmark: "From " (capital F, one blank), a sender word and a date of the ctime
// form ("Mon Jan  1 10:00:00 2024", a time zone before or after the year allowed). A
// trailing CR is ignored. Where it stands (file start, after an empty line) is the
// caller's test.
bool IsPostmarkLine(std::string_view line);

// The parts of a postmark; false when the line is none.
struct Postmark {
  std::string sender;  // as written, "" when the line has none
  std::string date;    // "1 Jan 2024 10:00:00", the form of a Date: header's text
};
bool ReadPostmark(std::string_view line, Postmark& out);

// A postmark for a message that has none: "From " + the address of its From: header
// line (or MAILER-DAEMON) + its Date: header line in ctime form (or `now`, local time).
std::string MakePostmark(std::string_view from_line, std::string_view date_line, std::time_t now);

}  // namespace kv
