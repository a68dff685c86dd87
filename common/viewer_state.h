// State the viewer and its commands keep for the whole run, and the char-list.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kv {

struct ViewerState {
  int top = 0;            // top line offset
  int cursor_row = 1;
  int block_start = 0, block_end = 0;
  bool block_marked = false;
  void ClearBlock() {
    block_start = block_end = 0;
    block_marked = false;
  }
  bool reply_mode = false;
  int reply_counter = 1;     // number of the next reply file name
  bool pending_index = false;
  std::string search;        // as source lines hold it: code page 437 as typed, else UTF-8
  std::string search_utf8;   // the typed text as UTF-8, while search is still search_of
  std::string search_of;
  std::string grabbed;
  std::string output_file;   // current output file
  // Buffer-file dialog: TAB or F4 found no buffer list; F4 asked for the list window.
  bool buffer_list_missing = false;
  bool buffer_window_wanted = false;
};

// Char-list in force: pairs of texts of at most 8 characters.
struct CharList {
  std::vector<std::pair<std::string, std::string>> pairs;
};

}  // namespace kv
