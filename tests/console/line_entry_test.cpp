// Line entry: the echo and the editing keys, the warning tone, the answer taken from the line,
// the refused lines, the break, and lines that wrap and scroll the screen.
#include "console/line_entry.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/script_keyboard.hpp"
#include "support/scripted_run.hpp"

namespace console {
namespace {

using namespace tavello::testing;

// Letters a to z over and over, so that a misplaced piece of a long line shows.
std::string Letters(int n) {
    // The period of 26 does not divide the 80 columns, so full rows differ: in a line of 255 typed
    // after "? " at column 1, the wrapped rows begin at offsets 78, 158 and 238, with a, c and e.
    std::string text;
    for (int i = 0; i < n; ++i) text += static_cast<char>('a' + i % 26);
    return text;
}

const char* const kHome = "\x1b[H";
const char* const kEnd = "\x1b[F";
const char* const kLeft = "\x1b[D";
const char* const kRight = "\x1b[C";
const char* const kIns = "\x1b[2~";
const char* const kDel = "\x1b[3~";

// One call of LineEntry on a screen the test has prepared. `screens[i]` is the screen as the
// line entry began to read the keys of chunk i.
struct LineRun {
    // The test sets the cursor, the colours and any earlier text here before Run, and LineEntry
    // starts from them.
    Screen screen;
    CountingSpeaker speaker;
    std::vector<Screen> screens;
    std::string answer;
    // At most one of this flag and the next is set by a run, and then answer stays empty, because
    // the exception comes before the assignment.
    bool broke = false;
    bool keyboard_ended = false;
    int keys_read = 0;

    void Run(std::string_view prompt, std::vector<std::string> chunks) {
        tavello::ScriptKeyboard keyboard(screen, std::move(chunks));
        Console console{screen, keyboard, speaker};
        try {
            answer = LineEntry(console, prompt);
        } catch (const LineEntryBreak&) {
            broke = true;
        } catch (const KeyboardEnded&) {
            keyboard_ended = true;
        }
        // These are taken after the handlers, so a line that ended in a break or ran out of keys
        // has its pictures too, and before the keyboard goes out of scope.
        screens = keyboard.screens();
        keys_read = keyboard.keys_read();
    }
};

TEST(LineEntry, WritesThePromptAndEchoesTheLine) {
    LineRun run;
    run.screen.SetColors(15, 4);
    run.screen.Locate(5, 1);
    run.Run("Name", {"abc", "\r"});
    // Two chunks give two pictures: the first before any key is read, the second after abc and
    // before Enter.
    ASSERT_EQ(run.screens.size(), 2u);
    EXPECT_EQ(Row(run.screens[0], 5), "Name?");
    // The prompt is written as "Name? ", six columns wide, so typing starts at 7. Row leaves out
    // the trailing blank, which is why the text above is one shorter.
    ExpectCursor(run.screens[0], 5, 7);
    EXPECT_EQ(Row(run.screens[1], 5), "Name? abc");
    ExpectCursor(run.screens[1], 5, 10);

    EXPECT_EQ(run.answer, "abc");
    EXPECT_EQ(Row(run.screen, 5), "Name? abc");
    EXPECT_EQ(Row(run.screen, 6), "");
    ExpectCursor(run.screen, 6, 1);
    // The attribute has the background, 4, in its high four bits and the foreground, 15, in its
    // low four. Columns 1 to 9 hold the six of the prompt and the three of the echo.
    for (int col = 1; col <= 9; ++col) {
        EXPECT_EQ(run.screen.At(5, col).attr, 0x4F) << "prompt and echo in the current colours";
    }
    EXPECT_EQ(run.speaker.sounds(), 0);
}

TEST(LineEntry, TheCursorIsVisibleOnlyWhileTheLineIsRead) {
    LineRun run;
    run.screen.Locate(5, 1);
    // The last check of this test means something only if the cursor was hidden before the call.
    ASSERT_FALSE(run.screen.CursorVisible());
    run.Run("", {"a", "\r"});
    ASSERT_EQ(run.screens.size(), 2u);
    EXPECT_TRUE(run.screens[0].CursorVisible());
    EXPECT_TRUE(run.screens[1].CursorVisible());
    EXPECT_FALSE(run.screen.CursorVisible());
}

TEST(LineEntry, TheCursorIsHiddenAgainWhenTheKeysRunOutMidLine) {
    LineRun run;
    run.screen.Locate(5, 1);
    run.Run("", {"abc"});
    // Running out of keys leaves LineEntry by an exception, so hiding the cursor cannot depend on
    // the line reaching its normal end.
    ASSERT_TRUE(run.keyboard_ended);
    EXPECT_FALSE(run.screen.CursorVisible());
}

struct EditCase {
    const char* name;
    std::vector<std::string> keys;  // the chunks before Enter
    std::string shown;              // row 3 after "? ", before Enter, trailing blanks removed
    int cursor_col;                 // before Enter
    std::string answer;
    int tones;
};

// Names the case in failure messages.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class LineEntryEditing : public ::testing::TestWithParam<EditCase> {};

// The line is typed at row 3 after an empty prompt: "? " in columns 1 and 2, typing from 3.
TEST_P(LineEntryEditing, ShowsTheLineAndGivesTheAnswer) {
    const EditCase& c = GetParam();
    LineRun run;
    run.screen.Locate(3, 1);
    auto chunks = c.keys;
    // Enter gets a chunk of its own so that the last picture is taken after all the keys of the
    // case and before the line ends. A case without keys still has this one chunk.
    chunks.push_back("\r");
    run.Run("", chunks);
    ASSERT_FALSE(run.keyboard_ended);
    // This also makes sure there is a last picture to refer to below.
    ASSERT_EQ(run.screens.size(), chunks.size());
    const Screen& before_enter = run.screens.back();
    // With nothing typed, the blank after the question mark is itself trailing and is not part of
    // the row's text.
    EXPECT_EQ(Row(before_enter, 3), c.shown.empty() ? "?" : "? " + c.shown) << Dump(before_enter);
    ExpectCursor(before_enter, 3, c.cursor_col);
    EXPECT_EQ(run.answer, c.answer);
    EXPECT_EQ(run.speaker.sounds(), c.tones);
    EXPECT_EQ(run.speaker.beeps(), 0);
    ExpectCursor(run.screen, 4, 1);
}

// Joins the parts into a single chunk, so no picture is taken between them; a test that wants to
// see the screen midway gives separate chunks instead.
std::string Keys(std::initializer_list<const char*> parts) {
    std::string keys;
    for (const char* part : parts) keys += part;
    return keys;
}

// The cursor column is 3 plus the position in the line. For BackspaceInTheMiddle, abcd leaves the
// cursor at 7, two Lefts bring it to 5, on the c, and the backspace removes the b and ends at 4.
// An answer holds PC set codes, \x82 for the e acute, while the row is compared as UTF-8. The
// control letters are cut off from the b after them because a hex escape would take it in.
const EditCase kEditCases[] = {
    {"TypedCharactersAreEchoed", {"abc"}, "abc", 6, "abc", 0},
    {"CodePage437CharactersAreTyped", {"caf\xC3\xA9"}, "café", 7, "caf\x82", 0},
    {"BackspaceDeletesTheCharacterLeftOfTheCursor", {"abc\b"}, "ab", 5, "ab", 0},
    {"BackspaceInTheMiddleClosesTheGap", {Keys({"abcd", kLeft, kLeft, "\b"})}, "acd", 4, "acd", 0},
    {"DelDeletesTheCharacterUnderTheCursor", {Keys({"abc", kHome, kDel})}, "bc", 3, "bc", 0},
    {"DelInTheMiddle", {Keys({"abcd", kLeft, kLeft, kDel})}, "abd", 5, "abd", 0},
    {"EscErasesTheLine", {"abc\x1b", "de"}, "de", 5, "de", 0},
    {"EscErasesTheWholeLineFromAnyPosition",
     {Keys({"abcdef", kHome, kRight, "\x1b"}), "x"},
     "x",
     4,
     "x",
     0},
    {"TypingOverwritesByDefault", {Keys({"abc", kHome, "x"})}, "xbc", 4, "xbc", 0},
    {"OverwritingPastTheEndAppends", {Keys({"ab", kLeft, "xyz"})}, "axyz", 7, "axyz", 0},
    {"InsTurnsOnInsertMode", {Keys({"abc", kHome, kIns, "x"})}, "xabc", 4, "xabc", 0},
    {"InsertInTheMiddle", {Keys({"ac", kLeft, kIns, "b"})}, "abc", 5, "abc", 0},
    {"InsAgainTurnsInsertModeOff", {Keys({"abc", kHome, kIns, kIns, "x"})}, "xbc", 4, "xbc", 0},
    {"LeftAndRightMoveTheCursor", {Keys({"abc", kLeft, kLeft, kRight, "x"})}, "abx", 6, "abx", 0},
    {"LeftStopsAtTheStart", {Keys({"ab", kLeft, kLeft, kLeft, "x"})}, "xb", 4, "xb", 0},
    {"RightStopsAtTheEnd", {Keys({"ab", kRight, kRight, "c"})}, "abc", 6, "abc", 0},
    {"HomeAndEnd", {Keys({"abc", kHome, kEnd, "d"})}, "abcd", 7, "abcd", 0},
    {"CursorKeysOnlyMove", {Keys({"abc", kHome})}, "abc", 3, "abc", 0},
    {"BlanksAroundTheAnswerAreRemoved", {"  yes  "}, "  yes", 10, "yes", 0},
    {"AQuotedAnswerKeepsItsBlanksAndCommas", {"\" a, b \""}, "\" a, b \"", 11, " a, b ", 0},
    {"EmptyLine", {}, "", 3, "", 0},
    {"TabSoundsTheWarning", {"a\tb"}, "ab", 5, "ab", 1},
    {"ControlLettersSoundTheWarning", {std::string("a\x01\x1a") + "b"}, "ab", 5, "ab", 2},
    {"FunctionKeysSoundTheWarning", {"a\x1bOP\x1b[24~b"}, "ab", 5, "ab", 2},
    {"UpDownAndPageKeysSoundTheWarning", {"a\x1b[A\x1b[B\x1b[5~\x1b[6~b"}, "ab", 5, "ab", 4},
};

// GoogleTest accepts only letters, digits and underscores in a parameter's name, which is why
// these names are written without blanks. The tables whose texts are phrases pass them through
// TestName.
INSTANTIATE_TEST_SUITE_P(Keys, LineEntryEditing, ::testing::ValuesIn(kEditCases),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// A typed character the PC set lacks gives a key with no code: a key with no use, as a
// control code is.
TEST(LineEntry, AKeyWithNoCodeSoundsTheWarningTone) {
    // Hands over finished keys instead of bytes, so the outcome does not depend on how a decoder
    // treats a character the PC set lacks.
    class Keys : public Keyboard {
      public:
        KeyRead ReadKey() override {
            const KeyRead keys[] = {KeyRead::Char('a'), KeyRead::NoUse(), KeyRead::Char('b'),
                                    KeyRead::Char(key::kEnter)};
            // If LineEntry read on after Enter, this would end the test with an exception instead
            // of indexing past the array.
            if (next_ == std::size(keys)) throw KeyboardEnded{};
            return keys[next_++];
        }

      private:
        std::size_t next_ = 0;
    } keyboard;
    Screen screen;
    CountingSpeaker speaker;
    Console console{screen, keyboard, speaker};
    EXPECT_EQ(LineEntry(console, ""), "ab");
    EXPECT_EQ(speaker.sounds(), 1);
    // The refused key leaves no gap: b stands directly behind a.
    EXPECT_EQ(Row(screen, 1), "? ab");
}

TEST(LineEntry, TakesAtMost255Characters) {
    LineRun run;
    run.screen.Locate(2, 1);
    // The prompt takes two columns of the first row, so the 255 characters are split into 78, 80,
    // 80 and 17, and the cursor ends in row 5 at column 18.
    const std::string line = Letters(255);
    run.Run("", {line, "z", "\r"});
    ASSERT_EQ(run.screens.size(), 3u);
    const Screen& full = run.screens[1];
    EXPECT_EQ(Row(full, 2), "? " + line.substr(0, 78));
    EXPECT_EQ(Row(full, 3), line.substr(78, 80));
    EXPECT_EQ(Row(full, 4), line.substr(158, 80));
    EXPECT_EQ(Row(full, 5), line.substr(238));
    ExpectCursor(full, 5, 18);

    EXPECT_EQ(Dump(run.screens[2]), Dump(full)) << "the 256th character is not taken";
    ExpectCursor(run.screens[2], 5, 18);
    EXPECT_EQ(run.speaker.sounds(), 1) << "only the 256th character sounds the warning";
    EXPECT_EQ(run.answer, line);
    ExpectCursor(run.screen, 6, 1);
}

TEST(LineEntry, AFullLineCanBeOverwrittenButNotInsertedInto) {
    LineRun run;
    run.screen.Locate(2, 1);
    const std::string line = Letters(255);
    // X replaces the first character, so the length stays 255 and no tone sounds. In insert mode Y
    // would make it 256, so it is refused, and the cursor stays at column 4, just behind the X.
    run.Run("", {line, Keys({kHome, "X"}), Keys({kIns, "Y"}), "\r"});
    ASSERT_EQ(run.screens.size(), 4u);
    EXPECT_EQ(Row(run.screens[2], 2), "? X" + line.substr(1, 77));
    EXPECT_EQ(run.speaker.sounds(), 1) << "only the inserted character sounds the warning";
    EXPECT_EQ(Row(run.screens[3], 2), "? X" + line.substr(1, 77));
    EXPECT_EQ(Row(run.screens[3], 5), line.substr(238));
    ExpectCursor(run.screens[3], 2, 4);
    EXPECT_EQ(run.answer, "X" + line.substr(1));
}

TEST(LineEntry, ACommaOutsideQuotesIsRefusedAndTheLineAskedAgain) {
    LineRun run;
    run.screen.Locate(10, 1);
    // Each chunk carries its own Enter. The second picture is therefore taken when the first line
    // has been refused and the prompt written again, before any key of the new answer.
    run.Run("Again", {"a,b\r", "ok\r"});
    ASSERT_EQ(run.screens.size(), 2u);
    EXPECT_EQ(Row(run.screens[1], 10), "Again? a,b");
    EXPECT_EQ(Row(run.screens[1], 11), "?Redo from start");
    EXPECT_EQ(Row(run.screens[1], 12), "Again?");
    ExpectCursor(run.screens[1], 12, 8);
    EXPECT_TRUE(run.screens[1].CursorVisible());

    EXPECT_EQ(run.answer, "ok");
    EXPECT_EQ(Row(run.screen, 12), "Again? ok");
    ExpectCursor(run.screen, 13, 1);
}

TEST(LineEntry, AnythingAfterAQuotedAnswerIsRefused) {
    LineRun run;
    run.screen.Locate(20, 18);
    run.screen.Print("Do you want to limit it to ONE label (Y/N)");
    // The question was printed by the test and the prompt is empty, so the second attempt shows
    // only "? " at column 1 of row 22; LineEntry repeats what it was given, not what already stood
    // on the row.
    run.Run("", {"\"y\" n\r", "\"y\"\r"});
    EXPECT_EQ(Row(run.screen, 20),
              Blanks(17) + "Do you want to limit it to ONE label (Y/N)? \"y\" n");
    EXPECT_EQ(Row(run.screen, 21), "?Redo from start");
    EXPECT_EQ(Row(run.screen, 22), "? \"y\"");
    EXPECT_EQ(run.answer, "y");
    ExpectCursor(run.screen, 23, 1);
}

TEST(LineEntry, AnEmptyLineGivesTheEmptyText) {
    LineRun run;
    run.screen.Locate(7, 10);
    run.screen.Print("Hit <ENTER> to return to DOS.");
    // The second chunk shows that Enter ends the reading: the one key counted below is the Enter
    // itself.
    run.Run("", {"\r", "not read"});
    EXPECT_EQ(run.answer, "");
    EXPECT_EQ(run.keys_read, 1);
    EXPECT_EQ(Row(run.screen, 7), Blanks(9) + "Hit <ENTER> to return to DOS.?");
    // The text is 29 characters long and starts at column 10, so it ends at 38 and the question
    // mark directly follows it.
    EXPECT_EQ(run.screen.At(7, 39).ch, '?');
    ExpectCursor(run.screen, 8, 1);
}

struct BreakCase {
    const char* name;
    std::string keys;
    std::string line;  // row 3 afterwards
};

// Names the case in failure messages.
void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }

class LineEntryBreakKey : public ::testing::TestWithParam<BreakCase> {};

TEST_P(LineEntryBreakKey, EndsTheLineWritesBreakAndThrows) {
    const BreakCase& c = GetParam();
    LineRun run;
    run.screen.Locate(3, 1);
    // The second chunk would be taken only if the line went on after the break.
    run.Run("", {c.keys, "never read"});
    ASSERT_TRUE(run.broke);
    EXPECT_EQ(Row(run.screen, 3), c.line);
    EXPECT_EQ(Row(run.screen, 4), "*Break*");
    // The word is seven characters long and no line end follows it, so the cursor stays behind it
    // at column 8.
    ExpectCursor(run.screen, 4, 8);
    EXPECT_FALSE(run.screen.CursorVisible());
    // Ctrl+C is a control code like those that sound the warning, but as the break key it stays
    // silent.
    EXPECT_EQ(run.speaker.sounds(), 0);
}

// In the last case the line has a comma that Enter would refuse, yet row 4 shows *Break* and no
// request to start again: the break does not judge the line.
const BreakCase kBreakCases[] = {
    {"AfterText", "ab\x03", "? ab"},
    {"OnAnEmptyLine", "\x03", "?"},
    {"WithTheCursorInsideTheLine", Keys({"abc", kHome, "\x03"}), "? abc"},
    {"AfterACommaLine", "a,b\x03", "? a,b"},
};

INSTANTIATE_TEST_SUITE_P(Keys, LineEntryBreakKey, ::testing::ValuesIn(kBreakCases),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// The line begins at column 73 of row 20, after a question that fills most of the row.
TEST(LineEntryLongLine, WrapsPastColumn80AndTheCursorKeysFollowIt) {
    LineRun run;
    run.screen.Locate(20, 1);
    const std::string question(70, 'Q');
    run.screen.Print(question);
    // Typing starts at column 73, so 0 to 7 fill the row up to column 80 and 89 goes to row 21.
    // End and three backspaces cross back over the row's edge and leave seven characters, with the
    // cursor at 80. Then Home goes to 73, Left has nowhere to go, and Right gives 74.
    run.Run("", {"0123456789", kHome, Keys({kEnd, "\b\b\b"}), Keys({kHome, kLeft, kRight}), "\r"});
    ASSERT_EQ(run.screens.size(), 5u);
    EXPECT_EQ(Row(run.screens[1], 20), question + "? 01234567");
    EXPECT_EQ(Row(run.screens[1], 21), "89");
    ExpectCursor(run.screens[1], 21, 3);
    ExpectCursor(run.screens[2], 20, 73);

    EXPECT_EQ(Row(run.screens[3], 20), question + "? 0123456");
    EXPECT_EQ(Row(run.screens[3], 21), "") << "the deleted characters are blanked";
    ExpectCursor(run.screens[3], 20, 80);
    ExpectCursor(run.screens[4], 20, 74);

    EXPECT_EQ(run.answer, "0123456");
    // Only one row is occupied by now, so Enter goes to row 21 although the line had once reached
    // into it.
    ExpectCursor(run.screen, 21, 1);
}

TEST(LineEntryLongLine, EnterAndBreakEndTheLineAfterItsLastRow) {
    LineRun enter;
    enter.screen.Locate(3, 70);
    // The text starts at column 72, so nine letters fit on row 3 and six go to row 4. Home puts
    // the cursor back on row 3 before Enter; a line end counted from the cursor would land on row
    // 4, over the text, so the next line has to be counted from the last row of the text.
    enter.Run("", {Keys({"abcdefghijklmno", kHome, "\r"})});
    EXPECT_EQ(Row(enter.screen, 3), Blanks(69) + "? abcdefghi");
    EXPECT_EQ(Row(enter.screen, 4), "jklmno");
    EXPECT_EQ(enter.answer, "abcdefghijklmno");
    ExpectCursor(enter.screen, 5, 1);

    LineRun brk;
    brk.screen.Locate(3, 70);
    brk.Run("", {Keys({"abcdefghijklmno", kHome, "\x03"})});
    ASSERT_TRUE(brk.broke);
    EXPECT_EQ(Row(brk.screen, 4), "jklmno");
    EXPECT_EQ(Row(brk.screen, 5), "*Break*");
    ExpectCursor(brk.screen, 5, 8);
}

// A question on row 24, as when repeated questions have reached the bottom of the screen.
TEST(LineEntryLongLine, ALineThatScrollsTheScreenStaysEditable) {
    LineRun run;
    run.screen.Locate(1, 1);
    run.screen.Print("top line");
    run.screen.Locate(2, 1);
    run.screen.Print("second line");
    run.screen.Locate(24, 28);
    run.screen.Print("Hit <ENTER> to continue");
    const std::string question = Blanks(27) + "Hit <ENTER> to continue?";
    const std::string typed = Letters(30);
    // The question ends at column 50 and "? " takes 51 and 52, so typing starts at 53 and 28 of
    // the 30 letters fit. The rest scrolls the screen by one, and the place where the line starts
    // moves up with it: Home must go to row 23, not to row 24 where the typing began.
    run.Run("", {typed, kHome, "\x1b", "ok", "\r"});
    ASSERT_EQ(run.screens.size(), 5u);

    const Screen& typed_screen = run.screens[1];
    EXPECT_EQ(Row(typed_screen, 1), "second line");
    EXPECT_EQ(Row(typed_screen, 23), question + " " + typed.substr(0, 28));
    EXPECT_EQ(Row(typed_screen, 24), typed.substr(28));
    ExpectCursor(typed_screen, 24, 3);
    ExpectCursor(run.screens[2], 23, 53);

    const Screen& erased = run.screens[3];
    EXPECT_EQ(Row(erased, 1), "second line") << "erasing does not scroll";
    EXPECT_EQ(Row(erased, 23), question);
    EXPECT_EQ(Row(erased, 24), "");
    ExpectCursor(erased, 23, 53);

    EXPECT_EQ(Row(run.screens[4], 23), question + " ok");
    EXPECT_EQ(run.answer, "ok");
    // Enter moves from row 23 to row 24 and needs no further scroll, so the top row is the same as
    // before.
    EXPECT_EQ(Row(run.screen, 1), "second line");
    ExpectCursor(run.screen, 24, 1);
}

TEST(LineEntryLongLine, AFullLineFromRow24ScrollsThreeTimesAndIsErasedWhole) {
    LineRun run;
    run.screen.Locate(24, 1);
    const std::string line = Letters(255);
    // The line needs four rows and begins on the last one, so typing it scrolls three times and
    // its start moves from row 24 to row 21. Esc has to blank from there to the bottom.
    run.Run("", {line, "\x1b", "x", "\r"});
    ASSERT_EQ(run.screens.size(), 4u);
    const Screen& full = run.screens[1];
    EXPECT_EQ(Row(full, 21), "? " + line.substr(0, 78));
    EXPECT_EQ(Row(full, 22), line.substr(78, 80));
    EXPECT_EQ(Row(full, 23), line.substr(158, 80));
    EXPECT_EQ(Row(full, 24), line.substr(238));
    ExpectCursor(full, 24, 18);

    const Screen& erased = run.screens[2];
    EXPECT_EQ(Row(erased, 21), "?");
    for (int row = 22; row <= 24; ++row) EXPECT_EQ(Row(erased, row), "") << row;
    ExpectCursor(erased, 21, 3);

    EXPECT_EQ(Row(run.screen, 21), "? x");
    EXPECT_EQ(run.answer, "x");
    ExpectCursor(run.screen, 22, 1);
    // All three scrolls come from typing the long line; erasing it, typing x and ending the line
    // on row 21 add none.
    EXPECT_EQ(run.screen.ScrollCount(), 3);
}

// Lines ended at the bottom of the screen: each line end on row 24 scrolls the screen up.
struct ScrollCase {
    const char* what;
    std::map<int, std::string> before;  // rows written before the line is read, from column 1
    int start_row;                      // where the line begins, at column 1
    std::vector<std::string> chunks;
    std::string answer;
    std::map<int, std::string> rows;  // rows afterwards
    int scrolls;
    // Left empty where Enter shares a chunk with the text, since the last picture is then taken
    // before that text is typed.
    std::optional<int> cursor_row_before_enter;  // at column 1, as the last chunk is read
};

void PrintTo(const ScrollCase& c, std::ostream* os) { *os << c.what; }

class LineEntryScrolling : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(LineEntryScrolling, EndsOnTheLastRowAndScrollsOncePerLineEnd) {
    const ScrollCase& c = GetParam();
    LineRun run;
    // These rows are written before the cursor is put on the start row, because Print leaves it
    // behind the text. What they become afterwards shows how far the screen has moved.
    for (const auto& [row, text] : c.before) {
        run.screen.Locate(row, 1);
        run.screen.Print(text);
    }
    run.screen.Locate(c.start_row, 1);
    run.Run("", c.chunks);
    ASSERT_FALSE(run.keyboard_ended);
    EXPECT_EQ(run.answer, c.answer);
    for (const auto& [row, text] : c.rows) EXPECT_EQ(Row(run.screen, row), text) << row;
    ExpectCursor(run.screen, 24, 1);
    EXPECT_EQ(run.screen.ScrollCount(), c.scrolls);
    if (c.cursor_row_before_enter) {
        // Makes sure the last picture exists and belongs to the last chunk, the one holding the
        // lone Enter.
        ASSERT_EQ(run.screens.size(), c.chunks.size());
        ExpectCursor(run.screens.back(), *c.cursor_row_before_enter, 1);
    }
}

// This has to stand before the table, which copies it: objects at namespace scope in one file are
// initialised in the order they are written.
const std::string kLine78 = Letters(78);

// In the second case "? " and 78 letters fill all 80 columns of row 24. The last letter already
// scrolls the screen and puts the cursor at column 1 of the new row 24, while the text moves to
// row 23. Enter must then end the line right there, without a second scroll, so the count is 1.
const ScrollCase kScrollCases[] = {
    // The first line was ended on row 23; the four lines after it were ended on row 24, and
    // each of those line ends scrolled the screen.
    {"refusals at the bottom scroll the screen",
     {{1, "top"}},
     23,
     {"1,2\r", "3,4\r", "5\r"},
     "5",
     {{1, ""},
      {19, "? 1,2"},
      {20, "?Redo from start"},
      {21, "? 3,4"},
      {22, "?Redo from start"},
      {23, "? 5"},
      {24, ""}},
     4,
     std::nullopt},
    {"a line ending in column 80 of row 24 scrolls once",
     {{1, "top"}, {2, "second"}},
     24,
     {kLine78, "\r"},
     kLine78,
     {{1, "second"}, {23, "? " + kLine78}, {24, ""}},
     1,
     24},
    {"Enter on row 24 scrolls",
     {},
     24,
     {"abc\r"},
     "abc",
     {{23, "? abc"}, {24, ""}},
     1,
     std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Bottom, LineEntryScrolling, ::testing::ValuesIn(kScrollCases),
                         [](const auto& test_info) { return TestName(test_info.param.what); });

struct AnswerCase {
    const char* what;
    const char* line;
    std::optional<std::string> answer;  // nothing: the line is refused
};

// Shows the line in failure messages.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.what << " [" << c.line << "]"; }

class LineEntryAnswerOf : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(LineEntryAnswerOf, Line) {
    // This judges a finished line by itself, without screen or keyboard. Both sides are optional,
    // so a refused line and an empty answer compare as different.
    EXPECT_EQ(LineEntryAnswer(GetParam().line), GetParam().answer) << "[" << GetParam().line << "]";
}

// Blanks are removed outside quotes and kept inside them: the quoted x with blanks on both sides
// of its quotes gives " x ". A quote protects the commas after it even if it is never closed, but
// after a closing quote only blanks may follow. An apostrophe does not count as a quote, and an
// empty line is a valid answer, not a refusal.
const AnswerCase kAnswerCases[] = {
    {"a word", "yes", "yes"},
    {"blanks around are removed", "  y  ", "y"},
    {"a blank inside is kept", "two words", "two words"},
    {"an empty line", "", ""},
    {"only blanks", "     ", ""},
    {"an apostrophe", "it's", "it's"},
    {"quoted with a comma", "\"a, b\"", "a, b"},
    {"quoted keeps its blanks", "  \" x \"  ", " x "},
    {"empty quotes", "\"\"", ""},
    {"blanks after the closing quote", "\"ab\"   ", "ab"},
    {"a quote never closed runs to the end", "\"open, never closed", "open, never closed"},
    {"a comma is refused", "a,b", std::nullopt},
    {"a lone comma is refused", ",", std::nullopt},
    {"commas between blanks are refused", "  1,2,3  ", std::nullopt},
    {"text right after the closing quote is refused", "\"ab\"c", std::nullopt},
    {"text after the closing quote and a blank is refused", "\"ab\" c", std::nullopt},
    {"two quoted texts are refused", "\"a\"\"b\"", std::nullopt},
    {"a comma after the closing quote is refused", "\"a\",b", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Cases, LineEntryAnswerOf, ::testing::ValuesIn(kAnswerCases),
                         [](const auto& test_info) { return TestName(test_info.param.what); });

}  // namespace
}  // namespace console
