/*
 * Turns a text script into a queue of keys and feeds them to the program under test. Type appends
 * the parsed keys, and WaitKey and PollKey take them from the front. A wait mark at the front
 * holds back polls until WaitKey drops it. When no key is left, WaitKey throws with the screen
 * text from Dump.
 */
#include "platform/script_console.h"

#include <map>
#include <stdexcept>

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
    // A "<" with no closing ">" or around an unknown name falls through and is queued as a plain
    // character, so "<x>" gives three keys.
    if (script[i] == '<') {
      size_t end = script.find('>', i + 1);
      if (end != std::string::npos) {
        auto it = names.find(script.substr(i + 1, end - i - 1));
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

std::string ScriptConsole::WaitKey() {
  while (!keys_.empty() && keys_.front() == kWaitMark) keys_.pop_front();
  // Tested after the marks are dropped, so a queue holding nothing but marks throws too.
  if (keys_.empty()) throw ScriptExhausted{Dump()};
  std::string k = keys_.front();
  keys_.pop_front();
  return k;
}

std::string ScriptConsole::PollKey() {
  if (keys_.empty() || keys_.front() == kWaitMark) return {};
  // The front is a real key here, so WaitKey neither drops a mark first nor throws.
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
