// The PC character set (code page 437) and its Unicode glyphs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dos {

// The C0 controls and DEL: codes a terminal or a file takes as commands (a line break, a tab,
// ESC) where the PC screen draws a picture. The same codes in ASCII, Unicode and code page 437.
constexpr bool IsControlCharacter(char32_t code) { return code < 0x20 || code == 0x7F; }

// The glyph a PC screen shows for a character; 0 shows as a blank, 1-31 and 127 as their
// pictures, 255 as a no-break space.
char32_t Cp437ToUnicode(std::uint8_t ch);
// The PC character for a Unicode character, when code page 437 has it.
std::optional<std::uint8_t> UnicodeToCp437(char32_t code);
// A printable ASCII stand-in, for terminals whose locale is not UTF-8.
char Cp437ToAscii(std::uint8_t ch);
// The UTF-8 bytes of a character.
void AppendUtf8(std::string& out, char32_t code);

// One character read from the start of UTF-8 bytes. A sequence that is not the shortest form
// of a code point up to U+10FFFF outside the surrogates is invalid as a whole; a byte that
// cannot begin a sequence, or a sequence broken off by a byte that cannot continue it, is
// invalid up to that byte.
struct Utf8Step {
    enum class Kind { kCode, kInvalid, kIncomplete } kind = Kind::kInvalid;
    char32_t code = 0;       // kCode: the character
    std::size_t length = 1;  // kCode, kInvalid: the bytes it takes
};
// `bytes` must not be empty. kIncomplete: the bytes end inside a sequence that more bytes may
// still complete.
Utf8Step DecodeUtf8Step(std::string_view bytes);

// The code points of valid UTF-8; false when the bytes are not.
bool DecodeUtf8(std::string_view bytes, std::u32string& out);
// Whether the bytes are valid UTF-8, with no code point kept.
bool IsUtf8(std::string_view bytes);

// PC characters in UTF-8 as the screen shows them: control codes as their pictures, so that
// no byte of them ever reaches a terminal raw.
std::string Cp437GlyphsToUtf8(std::string_view pc);

// The PC characters for a name the system gives in UTF-8; bytes that are not UTF-8 are
// taken to be PC characters already, characters the PC set lacks become '_' (and `lacking`
// is set).
std::string Utf8ToCp437(std::string_view text, bool& lacking);

// A text in the PC character set in UTF-8, read as a text file: the bytes below 128 are ASCII
// and stay as they are (line ends and tabs included), the others are their glyphs.
std::string Cp437TextToUtf8(std::string_view pc);

}  // namespace dos
