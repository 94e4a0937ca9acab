// The PC character set (code page 437) and its Unicode glyphs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dos {

// The glyph a PC screen shows for a character; 0 shows as a blank, 1-31 and 127 as their
// pictures, 255 as a no-break space.
char32_t Cp437ToUnicode(std::uint8_t ch);
// The PC character for a Unicode character, when code page 437 has it.
std::optional<std::uint8_t> UnicodeToCp437(char32_t code);
// A printable ASCII stand-in, for terminals whose locale is not UTF-8.
char Cp437ToAscii(std::uint8_t ch);
// The UTF-8 bytes of a character.
void AppendUtf8(std::string& out, char32_t code);

// PC characters in UTF-8 as the screen shows them: control codes as their pictures, so that
// no byte of them ever reaches a terminal raw.
std::string Cp437GlyphsToUtf8(std::string_view pc);
// A text in the PC character set in UTF-8, read as a text file: the bytes below 128 are ASCII
// and stay as they are (line ends and tabs included), the others are their glyphs.
std::string Cp437TextToUtf8(std::string_view pc);

}  // namespace dos
