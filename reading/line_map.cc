// The mapping rule of character remapping, applied to each line an item is made of.
#include <string>
#include <string_view>

#include "common/app.h"
#include "common/prompts.h"
#include "reading/reading.h"

namespace kv {

namespace {

std::string_view WithoutTrailingBlanks(std::string_view s) {
  size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string_view() : s.substr(0, e + 1);
}

// Replaces every occurrence of `from` in `t`, the scan going on behind each
// inserted text, so a replacement is never searched again.
void ReplaceAll(std::string& t, std::string_view from, std::string_view to) {
  std::string out;
  size_t pos = 0;
  for (size_t hit; (hit = t.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
    out.append(t, pos, hit - pos);
    out.append(to);
  }
  if (pos == 0) return;
  out.append(t, pos, std::string::npos);
  t = std::move(out);
}

}  // namespace

bool MapLine(const App& app, std::string& line) {
  std::string t = TrimRight(line);
  if (!t.empty() && t.back() == '=') t.pop_back();
  if (t.size() >= 3 && t.compare(t.size() - 3, 3, "=20") == 0) t.resize(t.size() - 3);
  if (t.empty()) return false;
  const int mode = app.s.RemapMode;
  if (mode == 1 || mode == 2) {
    for (const auto& [left, right] : app.charlist.pairs) {
      const std::string_view from = WithoutTrailingBlanks(mode == 1 ? left : right);
      if (from.empty()) continue;
      ReplaceAll(t, from, WithoutTrailingBlanks(mode == 1 ? right : left));
    }
  }
  line = std::move(t);
  return true;
}

}  // namespace kv
