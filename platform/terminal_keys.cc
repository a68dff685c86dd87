// Key decoding for real terminals: curses key codes, raw escape sequences
// (xterm, VTE, kitty, urxvt, the Linux console, tmux) and typed characters.
#include "platform/terminal_keys.h"

#include <curses.h>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/unicode.h"

namespace kv {

namespace {

struct Mods {
  bool shift = false, alt = false, ctrl = false;
};

// xterm's modifier parameter: 1 + (shift 1, alt 2, ctrl 4, meta 8).
Mods ModsOf(int param) {
  int bits = param > 1 ? param - 1 : 0;
  return {(bits & 1) != 0, (bits & 10) != 0, (bits & 4) != 0};
}

// Scan codes of one key plain and with Shift, Ctrl or Alt, as the PC BIOS gives them.
struct Scans {
  int plain, shift, ctrl, alt;
};

constexpr Scans kUp{72, 72, 141, 152}, kDown{80, 80, 145, 160};
constexpr Scans kLeft{75, 75, 115, 155}, kRight{77, 77, 116, 157};
constexpr Scans kHome{71, 71, 119, 151}, kEnd{79, 79, 117, 159};
constexpr Scans kPgUp{73, 73, 132, 153}, kPgDn{81, 81, 118, 161};
constexpr Scans kIns{82, 82, 146, 162}, kDel{83, 83, 147, 163};

constexpr Scans FKey(int n) {
  if (n == 11) return {133, 135, 137, 139};
  if (n == 12) return {134, 136, 138, 140};
  return {58 + n, 83 + n, 93 + n, 103 + n};
}

std::string Pick(const Scans& s, Mods m) {
  if (m.alt && m.ctrl) return {};
  return key::Ext(m.alt ? s.alt : m.ctrl ? s.ctrl : m.shift ? s.shift : s.plain);
}

// A typed character, plain or reported with modifiers (CSI u, modifyOtherKeys).
std::string CharKey(char32_t ch, Mods m) {
  if (m.alt) return {};
  switch (ch) {
    case 13: return m.ctrl ? key::kCtrlEnter : key::kEnter;
    case 10: return key::kCtrlEnter;
    case 8:
    case 127: return m.ctrl ? key::kCtrlBackspace : key::kBackspace;
    case 9:
      if (m.ctrl) return key::Ext(148);
      return m.shift ? key::Ext(15) : key::kTab;
    case 27: return key::kEsc;
    default: break;
  }
  if (m.ctrl) {
    if ((ch >= 0x40 && ch < 0x60 && ch != '@') || (ch >= 'a' && ch <= 'z')) {
      return std::string(1, char(ch & 0x1f));
    }
    return {};
  }
  if (ch == 0) return {};  // would read as the start of an extended key
  if (ch < 32) return std::string(1, char(ch));
  int b = UnicodeToCp437(ch);
  if (b >= 0) return std::string(1, char(b));
  // Outside code page 437 (Cyrillic, CJK, the euro sign): the character as UTF-8,
  // which only a text input takes.
  if (ch < 0xA0 || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return {};
  std::string utf8;
  AppendUtf8(utf8, ch);
  return utf8;
}

// Numeric parameters of a CSI sequence; -1 for an empty one. False when the
// body holds anything else (private and reply forms, which we drop).
bool Params(std::string_view body, std::vector<int>& out) {
  out.assign(1, -1);
  bool in_sub = false;  // kitty's ':' sub-fields are not needed
  for (char c : body) {
    if (c == ';') {
      out.push_back(-1);
      in_sub = false;
    } else if (c == ':') {
      in_sub = true;
    } else if (c >= '0' && c <= '9') {
      if (in_sub) continue;
      int& v = out.back();
      if (v < 0) v = 0;
      if (v < 100000) v = v * 10 + (c - '0');
    } else {
      return false;
    }
  }
  return true;
}

int Param(const std::vector<int>& p, size_t i, int dflt) {
  return i < p.size() && p[i] >= 0 ? p[i] : dflt;
}

// CSI n ~ (and rxvt's ^ $ @ forms): editing and function keys by number.
std::string TildeKey(int n, Mods m) {
  switch (n) {
    case 1:
    case 7: return Pick(kHome, m);
    case 2: return Pick(kIns, m);
    case 3: return Pick(kDel, m);
    case 4:
    case 8: return Pick(kEnd, m);
    case 5: return Pick(kPgUp, m);
    case 6: return Pick(kPgDn, m);
    case 11: case 12: case 13: case 14: case 15: return Pick(FKey(n - 10), m);
    case 17: case 18: case 19: case 20: case 21: return Pick(FKey(n - 11), m);
    case 23: return Pick(FKey(11), m);
    case 24: return Pick(FKey(12), m);
    default: break;
  }
  // rxvt and the Linux console send Shift+F3..F10 as the VT220's F13..F20.
  static constexpr int kShifted[] = {25, 26, 28, 29, 31, 32, 33, 34};
  for (int i = 0; i < 8; ++i) {
    if (kShifted[i] == n) {
      m.shift = true;
      return Pick(FKey(3 + i), m);
    }
  }
  return {};
}

std::string Ss3Key(char final, Mods m) {
  switch (final) {
    case 'P': case 'Q': case 'R': case 'S': return Pick(FKey(1 + (final - 'P')), m);
    case 'A': return Pick(kUp, m);
    case 'B': return Pick(kDown, m);
    case 'C': return Pick(kRight, m);
    case 'D': return Pick(kLeft, m);
    case 'H': return Pick(kHome, m);
    case 'F': return Pick(kEnd, m);
    case 'M': return CharKey(13, m);
    default: break;
  }
  m.ctrl = true;  // rxvt's Ctrl+arrows
  switch (final) {
    case 'a': return Pick(kUp, m);
    case 'b': return Pick(kDown, m);
    case 'c': return Pick(kRight, m);
    case 'd': return Pick(kLeft, m);
    default: break;
  }
  // The numeric keypad in application mode.
  if (final >= 'p' && final <= 'y') return std::string(1, char('0' + (final - 'p')));
  static constexpr char kPad[] = "j*k+l,m-n.o/X=";
  for (int i = 0; kPad[i]; i += 2) {
    if (kPad[i] == final) return std::string(1, kPad[i + 1]);
  }
  return {};
}

std::string CsiKey(std::string_view body, char final) {
  std::vector<int> p;
  if (!Params(body, p)) return {};
  Mods m = ModsOf(Param(p, 1, 1));
  switch (final) {
    case '~':
      if (Param(p, 0, 0) == 27) return CharKey(char32_t(Param(p, 2, 0)), m);  // modifyOtherKeys
      return TildeKey(Param(p, 0, 0), m);
    case '^': return TildeKey(Param(p, 0, 0), Mods{false, false, true});
    case '$': return TildeKey(Param(p, 0, 0), Mods{true, false, false});
    case '@': return TildeKey(Param(p, 0, 0), Mods{true, false, true});
    case 'u': return CharKey(char32_t(Param(p, 0, 0)), m);
    case 'Z': return key::Ext(15);  // Shift+Tab
    case 'A': case 'B': case 'C': case 'D': case 'H': case 'F':
    case 'P': case 'Q': case 'R': case 'S':
      return Ss3Key(final, m);
    case 'a': case 'b': case 'c': case 'd': {  // rxvt's Shift+arrows
      Mods shift{true, false, false};
      return Ss3Key(char(final - 'a' + 'A'), shift);
    }
    default: return {};
  }
}

}  // namespace

bool EscapeSequenceComplete(std::string_view seq) {
  if (seq.empty()) return false;
  if (seq.size() >= 32) return true;  // runaway input: give up on it
  if (seq[0] == '[') {
    if (seq.size() < 2) return false;
    if (seq[1] == '[') return seq.size() >= 3;  // Linux console F1..F5
    for (size_t i = 1; i < seq.size(); ++i) {
      unsigned char c = seq[i];
      if (c >= 0x40 || c < 0x20 || c == '$') return true;
    }
    return false;
  }
  if (seq[0] == 'O') {
    for (size_t i = 1; i < seq.size(); ++i) {
      if (!(seq[i] >= '0' && seq[i] <= '9') && seq[i] != ';') return true;
    }
    return false;
  }
  return true;  // ESC + one character (Alt+key)
}

std::string DecodeEscapeSequence(std::string_view seq) {
  if (seq.empty()) return key::kEsc;
  if (!EscapeSequenceComplete(seq) || seq.size() < 2) return {};
  const char final = seq.back();
  if (seq[0] == 'O') {
    std::vector<int> p;
    if (!Params(seq.substr(1, seq.size() - 2), p)) return {};
    return Ss3Key(final, ModsOf(Param(p, p.size() - 1, 1)));
  }
  if (seq[0] != '[') return {};
  if (seq[1] == '[') {
    if (seq.size() == 3 && final >= 'A' && final <= 'E') return key::F(1 + (final - 'A'));
    return {};
  }
  return CsiKey(seq.substr(1, seq.size() - 2), final);
}

std::string DecodeCursesKey(int code, bool is_key_code, int verase) {
  if (!is_key_code) {
    if (code < 0) return {};
    if (code == 8 || code == 127) {
      // Backspace sends the erase byte; the other one is Ctrl+Backspace.
      int bs = (verase == 8 || verase == 127) ? verase : 127;
      return code == bs ? key::kBackspace : key::kCtrlBackspace;
    }
    return CharKey(char32_t(code), Mods{});
  }
  if (code >= kFallbackKeyBase) {
    const auto& seqs = FallbackKeySequences();
    size_t i = size_t(code - kFallbackKeyBase);
    return i < seqs.size() ? DecodeEscapeSequence(seqs[i]) : std::string();
  }
  // terminfo numbers the function keys in groups of 12 as xterm sends them:
  // plain, Shift, Ctrl, Ctrl+Shift, Alt.
  if (code >= KEY_F(1) && code <= KEY_F(60)) {
    int n = code - KEY_F(0) - 1;
    int group = n / 12;
    Mods m{group == 1 || group == 3, group == 4, group == 2 || group == 3};
    return Pick(FKey(n % 12 + 1), m);
  }
  const Mods none, shift{true, false, false};
  switch (code) {
    case KEY_UP: return Pick(kUp, none);
    case KEY_DOWN: return Pick(kDown, none);
    case KEY_LEFT: return Pick(kLeft, none);
    case KEY_RIGHT: return Pick(kRight, none);
    case KEY_HOME: case KEY_A1: return Pick(kHome, none);
    case KEY_END: case KEY_C1: case KEY_LL: return Pick(kEnd, none);
    case KEY_PPAGE: case KEY_A3: return Pick(kPgUp, none);
    case KEY_NPAGE: case KEY_C3: return Pick(kPgDn, none);
    case KEY_IC: return Pick(kIns, none);
    case KEY_DC: return Pick(kDel, none);
    case KEY_SR: return Pick(kUp, shift);
    case KEY_SF: return Pick(kDown, shift);
    case KEY_SLEFT: return Pick(kLeft, shift);
    case KEY_SRIGHT: return Pick(kRight, shift);
    case KEY_SHOME: return Pick(kHome, shift);
    case KEY_SEND: return Pick(kEnd, shift);
    case KEY_SPREVIOUS: return Pick(kPgUp, shift);
    case KEY_SNEXT: return Pick(kPgDn, shift);
    case KEY_SIC: return Pick(kIns, shift);
    case KEY_SDC: return Pick(kDel, shift);
    case KEY_BACKSPACE: return key::kBackspace;
    case KEY_ENTER: return key::kEnter;
    case KEY_BTAB: return key::Ext(15);
    default: return {};
  }
}

const std::vector<std::string>& FallbackKeySequences() {
  static const std::vector<std::string> seqs = {
      // xterm, VTE, kitty, tmux: plain keys in both cursor modes
      "OP", "OQ", "OR", "OS", "[15~", "[17~", "[18~", "[19~", "[20~", "[21~",
      "[A", "[B", "[C", "[D", "OA", "OB", "OC", "OD", "[H", "[F", "OH", "OF",
      "[2~", "[3~", "[5~", "[6~", "[1~", "[4~",
      // with Ctrl
      "[1;5P", "[1;5Q", "[1;5R", "[1;5S",
      "[15;5~", "[17;5~", "[18;5~", "[19;5~", "[20;5~", "[21;5~",
      "[1;5D", "[1;5C", "[1;5H", "[1;5F", "[5;5~", "[6;5~",
      "[127;5u", "[13;5u", "[27;5;13~",
      // urxvt
      "[11~", "[12~", "[13~", "[14~", "[7~", "[8~",
      "[11^", "[12^", "[13^", "[14^", "[15^", "[17^", "[18^", "[19^", "[20^", "[21^",
      "Od", "Oc", "[5^", "[6^", "[7^", "[8^",
      // Linux console
      "[[A", "[[B", "[[C", "[[D", "[[E",
  };
  return seqs;
}

}  // namespace kv
