// The real terminal through ncursesw: cells drawn as Unicode glyphs of code page
// 437, PC colours mapped to the terminal's, keys decoded to the DOS form.
#pragma once

#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/terminal_keys.h"

namespace kv {

class TerminalConsole : public Console {
 public:
  // Starts curses. Fails (nullptr, error text naming the size needed) when the
  // terminal has fewer than 80 columns or 10 rows; the terminal is then untouched.
  // The screen gets the terminal's rows, at most 50.
  static std::unique_ptr<TerminalConsole> Open(std::string& error);
  ~TerminalConsole() override;  // restores the terminal

  // WaitKey throws ProgramEnd once SIGTERM, SIGHUP or SIGINT came (or the
  // terminal went away); PollKey then answers ESC once, so long work stops first.
  // While the terminal is smaller than the screen in use, it says so instead of
  // showing the screen, and WaitKey reads no key until it is large enough again.
  std::string WaitKey() override;
  std::string PollKey() override;
  void FlushKeys() override;
  void Tone(int hz, int ticks) override;
  void Refresh() override;
  void Suspend() override;
  void Resume() override;
  int DeviceRows() const override;
  static bool StopRequested();

 private:
  struct Impl;
  explicit TerminalConsole(int rows);
  int NeededRows() const;
  bool TooSmall() const;
  void ShowTooSmall();
  void WaitForRoom();
  std::unique_ptr<Impl> impl_;
};

}  // namespace kv
