// Console for tests: keys come from a queue, tones are recorded, the screen is
// read back. Waiting on an empty queue throws ScriptExhausted instead of hanging.
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/console.h"

namespace kv {

struct ScriptExhausted {
  std::string screen;  // the screen when the keys ran out
};

class ScriptConsole : public Console {
 public:
  static inline const std::string kWaitMark = "<Wait>";
  explicit ScriptConsole(int rows = 25) : Console(rows) {}

  // Queue keys; the text form takes <F6>, <C-PgDn>, <Esc>, <Enter>, <C-j>,
  // <BS>, <C-BS>, <Up>, <Space>, <Tab> ... and plain characters (each byte a key);
  // <u:text> types UTF-8 text as a UTF-8 terminal sends it. <Wait>: the keys after
  // it are typed only once the program waits for a key (a poll finds none before).
  void Push(const std::string& k) { keys_.push_back(k); }
  void Type(const std::string& script);
  size_t KeysLeft() const { return keys_.size(); }

  std::string WaitKey() override;
  std::string PollKey() override;
  void FlushKeys() override {}  // typed-ahead keys of a script are meant to be read
  void Tone(int hz, int ticks) override { tones_.emplace_back(hz, ticks); }
  void Suspend() override { ++suspends_; }

  const std::vector<std::pair<int, int>>& Tones() const { return tones_; }
  void ClearTones() { tones_.clear(); }
  int Suspends() const { return suspends_; }
  std::string Dump() const;  // all rows, trailing blanks removed, one per line

 private:
  std::deque<std::string> keys_;
  std::vector<std::pair<int, int>> tones_;
  int suspends_ = 0;
};

// Parses the text form of a key script into DOS keys.
std::vector<std::string> ParseKeyScript(const std::string& script);

}  // namespace kv
