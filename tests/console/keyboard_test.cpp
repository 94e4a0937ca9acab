#include "console/keyboard.hpp"

#include <gtest/gtest.h>

#include <string>

namespace console {
namespace {

TEST(StringByteSource, GivesEverythingOnceThenEnds) {
    StringByteSource source("abc");
    std::string buffer = "x";
    ASSERT_TRUE(source.Read(buffer));
    EXPECT_EQ(buffer, "xabc");  // appended, not replaced
    EXPECT_FALSE(source.Read(buffer));
    EXPECT_EQ(buffer, "xabc");
    EXPECT_FALSE(source.AtPause());

    StringByteSource empty("");
    EXPECT_FALSE(empty.Read(buffer));
    EXPECT_EQ(buffer, "xabc");
}

// The keys come out as from a pipe filled and closed before the first read: sequences whole,
// an ESC left at the end settled as Esc, then the end of the keyboard.
TEST(StringByteSource, KeysUntilTheEnd) {
    StringByteSource source("a\r\n\x1b[11~\x1b[A\x1b");
    ByteKeyboard keyboard(source);
    EXPECT_EQ(keyboard.ReadKey(), KeyRead::Char('a'));
    EXPECT_EQ(keyboard.ReadKey(), KeyRead::Char(key::kEnter));
    EXPECT_EQ(keyboard.ReadKey(), KeyRead::Extended(scan::kF1));
    EXPECT_EQ(keyboard.ReadKey(), KeyRead::Extended(scan::kUp));
    EXPECT_EQ(keyboard.ReadKey(), KeyRead::Char(key::kEsc));
    EXPECT_THROW(keyboard.ReadKey(), KeyboardEnded);
    EXPECT_THROW(keyboard.ReadKey(), KeyboardEnded);

    StringByteSource none("");
    ByteKeyboard nothing(none);
    EXPECT_THROW(nothing.ReadKey(), KeyboardEnded);
}

}  // namespace
}  // namespace console
