// The PC character set (code page 437) and its Unicode glyphs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavello {

// The glyph a PC screen shows for a character; 0 shows as a blank, 1-31 and 127 as their
// pictures, 255 as a no-break space.
char32_t Cp437ToUnicode(std::uint8_t ch);
// The PC character for a Unicode character, when code page 437 has it.
std::optional<std::uint8_t> UnicodeToCp437(char32_t code);
// A printable ASCII stand-in, for terminals whose locale is not UTF-8.
char Cp437ToAscii(std::uint8_t ch);
// The UTF-8 bytes of a character.
void AppendUtf8(std::string& out, char32_t code);

}  // namespace tavello
