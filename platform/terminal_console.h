// The real terminal through ncursesw: cells drawn as Unicode glyphs of code page
// 437, PC colours mapped to the terminal's, keys decoded to the DOS form.
#pragma once

#include <memory>
#include <string>

#include "platform/console.h"

namespace kv {

class TerminalConsole : public Console {
 public:
  // Starts curses. Fails (nullptr, error text naming the size needed) when the
  // terminal has fewer than 80 columns or 10 rows.
  static std::unique_ptr<TerminalConsole> Open(std::string& error);
  ~TerminalConsole() override;  // restores the terminal

  std::string WaitKey() override;
  std::string PollKey() override;
  void FlushKeys() override;
  void Tone(int hz, int ticks) override;
  void Refresh() override;
  void Suspend() override;
  void Resume() override;
  int DeviceRows() const override;
  // SIGTERM/SIGHUP seen: the key loop throws ProgramEnd-like exit through the caller.
  static bool StopRequested();

 private:
  TerminalConsole(int rows);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// ncurses key code (from get_wch) or a raw byte sequence to the DOS key form; "" for
// keys to drop. `is_key_code` tells a KEY_* code from a character.
std::string DecodeCursesKey(int code, bool is_key_code, int verase);
// Raw escape sequence (as bytes after ESC) to the DOS key form; "" when unknown.
std::string DecodeEscapeSequence(const std::string& seq);

// Code page 437 byte to its Unicode code point.
char32_t Cp437ToUnicode(unsigned char c);

}  // namespace kv
