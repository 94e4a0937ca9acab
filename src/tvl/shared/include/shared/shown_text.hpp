// The one way a text from outside (a file or folder name, an archive member's name, a catalogue
// cell, a volume label, a library's message) reaches a terminal: whatever the bytes, what is
// shown is printable UTF-8 that no terminal takes for a command.
#pragma once

#include <string>
#include <string_view>

namespace tvl {

// The text as a terminal may show it: UTF-8 characters as they are, but the C0 controls and DEL
// as their PC glyphs (ESC as ←, BEL as •, LF as ◙, CR as ♪, as `tvl label` shows them), the C1
// controls U+0080 to U+009F as U+FFFD, and each byte that is not part of valid UTF-8 as the PC
// character it is (0x9B as ¢, 0xE9 as Θ). Applied twice it changes nothing more.
std::string ShownText(std::string_view text);

}  // namespace tvl
