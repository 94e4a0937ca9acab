// What the terminal in use can do, from its terminfo entry: how many colours it shows and
// which bytes its function and cursor keys send. This is the only place that sees <term.h>
// (it defines a great many macros).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "console/keys.hpp"

namespace platform {

struct TerminalTraits {
    bool known = false;  // the terminfo entry was found
    int colors = 0;      // 0 when the terminal shows no colours
    // The entry can place the cursor (cup); without it no screen can be drawn. An unknown
    // terminal is taken to understand the common ANSI sequences.
    bool cursor_addressing = true;
    // Its cursor addressing is the ANSI one (ESC [ row ; column H), the family of sequences
    // the screen is drawn with; a VT52 places the cursor with ESC Y and cannot show it.
    bool ansi_sequences = true;
    // The key strings of the entry, for KeyDecoder::AddSequence.
    std::vector<std::pair<std::string, console::KeyRead>> keys;
};

// The traits of terminal type `term` (the value of TERM; null or empty when unset) for the
// terminal on `fd`. An unset or unknown type gives a monochrome terminal with no extra keys.
TerminalTraits ReadTerminalTraits(const char* term, int fd);

// Whether the locale given by these environment values (LC_ALL, LC_CTYPE, LANG; any may be
// null) uses UTF-8. The first one set decides, as for the C library.
bool LocaleIsUtf8(const char* lc_all, const char* lc_ctype, const char* lang);

}  // namespace platform
