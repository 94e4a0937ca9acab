// The safe form of a text from outside: bytes in, what the terminal is given out.
#include "shared/shown_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tvl {
namespace {

TEST(ShownText, ControlsBecomeGlyphsAndOtherBytesPcCharacters) {
    const struct {
        const char* description;
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain ASCII stays", "games/DISK01.IMA", "games/DISK01.IMA"},
        {"UTF-8 stays", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x92\xBE",
         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x92\xBE"},
        {"ESC as its arrow", "\x1b[2J\x1b]0;TITLE", "\xE2\x86\x90[2J\xE2\x86\x90]0;TITLE"},
        {"BEL, LF, CR and TAB as their glyphs", "a\ab\nc\rd\te",
         "a\xE2\x80\xA2"
         "b\xE2\x97\x99"
         "c\xE2\x99\xAA"
         "d\xE2\x97\x8B"
         "e"},
        {"NUL as a blank, DEL as the house", std::string("a\0b\x7f", 4), "a b\xE2\x8C\x82"},
        {"a C1 control in UTF-8 as the replacement character",
         "a\xC2\x9B"
         "1m",
         "a\xEF\xBF\xBD"
         "1m"},
        {"a lone C1 byte as its PC character",
         "a\x9b"
         "1m",
         "a\xC2\xA2"
         "1m"},
        {"a byte that is not UTF-8 among UTF-8", "caf\xE9 \xC3\xA9", "caf\xCE\x98 \xC3\xA9"},
        {"a sequence cut short at the end", "x\xE2\x82", "x\xCE\x93\xC3\xA9"},
        {"a sequence broken off by ASCII", "\xE2\x82z", "\xCE\x93\xC3\xA9z"},
        {"an overlong form, byte by byte", "\xC0\xAF", "\xE2\x94\x94\xC2\xBB"},
        {"a surrogate, byte by byte", "\xED\xA0\x80", "\xCF\x86\xC3\xA1\xC3\x87"},
        {"0xFF as a no-break space", "\xFF", "\xC2\xA0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(ShownText(c.text), c.shown);
        // What is shown once is shown as it is again: a message built of shown names and
        // written through the same function keeps them.
        EXPECT_EQ(ShownText(c.shown), c.shown);
    }
}

}  // namespace
}  // namespace tvl
