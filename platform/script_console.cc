/*
 * Turns script text into a queue of key strings and feeds them to the program as if typed. Type
 * parses the text and appends to the queue, so successive calls add up; WaitKey and PollKey take
 * from its front. A wait mark travels in the same queue as the keys: it stops PollKey, and only
 * WaitKey removes it.
 */
#include "platform/script_console.h"

#include <map>
#include <stdexcept>

#include "platform/terminal_keys.h"
#include "platform/unicode.h"

namespace kv {

std::vector<std::string> ParseKeyScript(const std::string& script) {
  static const std::map<std::string, std::string> names = [] {
    std::map<std::string, std::string> m{
        {"Esc", key::kEsc},          {"Enter", key::kEnter},     {"C-j", key::kCtrlEnter},
        {"C-Enter", key::kCtrlEnter}, {"BS", key::kBackspace},   {"C-BS", key::kCtrlBackspace},
        {"Tab", key::kTab},          {"Space", key::kSpace},     {"Up", key::kUp},
        {"Down", key::kDown},        {"Left", key::kLeft},       {"Right", key::kRight},
        {"PgUp", key::kPgUp},        {"PgDn", key::kPgDn},       {"Home", key::kHome},
        {"End", key::kEnd},          {"Ins", key::kIns},         {"Del", key::kDel},
        {"C-Left", key::kCtrlLeft},  {"C-Right", key::kCtrlRight}, {"C-End", key::kCtrlEnd},
        {"C-PgDn", key::kCtrlPgDn},  {"C-Home", key::kCtrlHome}, {"C-PgUp", key::kCtrlPgUp},
        {"lt", "<"},                 {"gt", ">"},                {"Wait", ScriptConsole::kWaitMark}};
    for (int n = 1; n <= 10; ++n) {
      m["F" + std::to_string(n)] = key::F(n);
      m["C-F" + std::to_string(n)] = key::CtrlF(n);
    }
    return m;
  }();
  std::vector<std::string> keys;
  for (size_t i = 0; i < script.size(); ++i) {
    // Without a closing '>' this falls through and the '<' is typed as itself. The first '>' ends
    // the text, so it cannot hold one.
    if (script.compare(i, 3, "<u:") == 0) {
      // UTF-8 text typed on a terminal: each character the key a terminal gives for it.
      const size_t end = script.find('>', i + 3);
      if (end != std::string::npos) {
        const std::string_view text = std::string_view(script).substr(i + 3, end - i - 3);
        for (size_t at = 0; at < text.size();) {
          std::string k = DecodeCursesKey(int(NextCodePoint(text, at)), false, 127);
          if (!k.empty()) keys.push_back(std::move(k));
        }
        // The loop's ++i then steps past the '>'.
        i = end;
        continue;
      }
    }
    if (script[i] == '<') {
      size_t end = script.find('>', i + 1);
      if (end != std::string::npos) {
        auto it = names.find(script.substr(i + 1, end - i - 1));
        // An unknown name is no error: "<Foo>" becomes five keys, one for each byte.
        if (it != names.end()) {
          keys.push_back(it->second);
          i = end;
          continue;
        }
      }
    }
    keys.push_back(std::string(1, script[i]));
  }
  return keys;
}

void ScriptConsole::Type(const std::string& script) {
  for (auto& k : ParseKeyScript(script)) keys_.push_back(k);
}

// Marks are dropped before the empty test, so a script that ends in <Wait> throws too.
std::string ScriptConsole::WaitKey() {
  while (!keys_.empty() && keys_.front() == kWaitMark) keys_.pop_front();
  if (keys_.empty()) throw ScriptExhausted{Dump()};
  std::string k = keys_.front();
  keys_.pop_front();
  return k;
}

std::string ScriptConsole::PollKey() {
  // The mark stays queued: with "a<Wait>b" polls give "a", then nothing until WaitKey returns "b".
  if (keys_.empty() || keys_.front() == kWaitMark) return {};
  return WaitKey();
}

std::string ScriptConsole::Dump() const {
  std::string out;
  for (int r = 1; r <= Rows(); ++r) {
    out += RowTextTrimmed(r);
    out += '\n';
  }
  return out;
}

}  // namespace kv
