/*
 * Checks the bytes a ScreenWriter sends to make a terminal show a Screen. The writer remembers
 * what it has sent: Redraw clears the terminal and paints from scratch, and each Frame after it
 * sends the differences, so most tests call Redraw first to start from a known state. The earlier
 * tests compare exact byte strings, the later ones scan the output for stray control bytes or play
 * it into a VirtualTerminal and compare the picture with that of a fresh redraw. The final test
 * covers how the colour depth and UTF-8 are chosen.
 */
#include "console/screen_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/terminfo.hpp"
#include "support/virtual_terminal.hpp"

namespace console {
namespace {

// The bytes with ESC shown as \e, for readable differences.
std::string Visible(const std::string& bytes) {
    // Both sides of a comparison go through this, so the replacement cannot hide a difference in
    // an escape sequence.
    std::string out;
    for (char c : bytes) {
        if (c == '\x1b') {
            out += "\\e";
        } else {
            out += c;
        }
    }
    return out;
}

// Stores one PC character by its code, which lets the tests place codes such as 0, 7, 10 and 27 in
// a cell. Like Text, it leaves the screen's cursor behind what it wrote, and that shows in the
// output when the cursor is visible.
void Put(Screen& screen, int row, int col, std::uint8_t ch) {
    screen.Locate(row, col);
    screen.PutChar(ch);
}

void Text(Screen& screen, int row, int col, const std::string& text) {
    screen.Locate(row, col);
    screen.Print(text);
}

// `before` runs ahead of the Redraw and `after` behind it, so `expected` holds the bytes for
// `after` alone. Both work on one Screen, so colours set in `before` still apply in `after` unless
// set again.
struct FrameCase {
    const char* name;
    ColorDepth depth;
    bool utf8;
    std::function<void(Screen&)> before;  // what the terminal already shows (after a redraw)
    std::function<void(Screen&)> after;   // the changes of the frame
    std::string expected;
};

void Nothing(Screen&) {}

TEST(ScreenWriter, FrameSendsOnlyWhatChanged) {
    const auto k16 = ColorDepth::kSixteen;
    const std::vector<FrameCase> cases = {
        {"unchanged screen", k16, true, Nothing, Nothing, ""},
        {"one changed cell", k16, true, Nothing, [](Screen& s) { Text(s, 12, 34, "a"); },
         "\x1b[12;34Ha"},
        {"two adjacent cells need one move", k16, true, Nothing,
         [](Screen& s) { Text(s, 12, 34, "ab"); }, "\x1b[12;34Hab"},
        {"a short gap is rewritten instead of a move", k16, true, Nothing,
         [](Screen& s) {
             // Columns 35 and 36 lie between the letters. Sending them again costs 2 bytes, while
             // the move ESC [12;37H costs 8.
             Text(s, 12, 34, "a");
             Text(s, 12, 37, "b");
         },
         "\x1b[12;34Ha  b"},
        {"a long gap takes a move", k16, true, Nothing,
         [](Screen& s) {
             // Here the gap is 25 cells, columns 35 to 59, far more than the 8 bytes of the move.
             Text(s, 12, 34, "a");
             Text(s, 12, 60, "b");
         },
         "\x1b[12;34Ha\x1b[12;60Hb"},
        {"a gap in other colours takes a move", k16, true,
         [](Screen& s) {
             // The gap is as short as in the row above that rewrites it, but its cells are black
             // on light grey. Rewriting them would take a colour change there and another back,
             // which is longer than the move.
             s.SetColors(0, 7);
             Text(s, 12, 35, "  ");
         },
         [](Screen& s) {
             s.SetColors(7, 0);
             Text(s, 12, 34, "a");
             Text(s, 12, 37, "b");
         },
         "\x1b[12;34Ha\x1b[12;37Hb"},
        {"next row takes a move", k16, true, Nothing,
         [](Screen& s) {
             // Moves give row and column outright, so going down a row costs a full move even
             // though the column already fits.
             Text(s, 12, 34, "a");
             Text(s, 13, 35, "b");
         },
         "\x1b[12;34Ha\x1b[13;35Hb"},
        {"after column 80 the next cell takes a move", k16, true, Nothing,
         [](Screen& s) {
             // After a character in column 80 terminals differ on where the cursor stands, so the
             // writer does not count on it having wrapped to the next row.
             Text(s, 12, 79, "ab");
             Text(s, 13, 1, "c");
         },
         "\x1b[12;79Hab\x1b[13;1Hc"},
        {"bottom right cell", k16, true, Nothing, [](Screen& s) { Put(s, 25, 80, '*'); },
         "\x1b[25;80H*"},
        {"colour change", k16, true, Nothing,
         [](Screen& s) {
             // PC colour 14 is a bright one and becomes 93; PC blue, 1, becomes the background 44.
             s.SetColors(14, 1);
             Text(s, 5, 5, "X");
         },
         "\x1b[5;5H\x1b[93;44mX"},
        {"only the foreground changes", k16, true, Nothing,
         [](Screen& s) {
             // A colour sequence names only what differs from the cell sent before it. The
             // background stays 0 here, so 97 and then 37 are sent without a 40.
             s.SetColors(15, 0);
             Text(s, 5, 5, "X");
             s.SetColors(7, 0);
             Text(s, 5, 6, "y");
         },
         "\x1b[5;5H\x1b[97mX\x1b[37my"},
        {"colours are not repeated along a run", k16, true, Nothing,
         [](Screen& s) {
             s.SetColors(4, 2);
             Text(s, 5, 5, "abc");
         },
         "\x1b[5;5H\x1b[31;42mabc"},
        {"bright foreground on 8 colours is bold", ColorDepth::kEight, true, Nothing,
         [](Screen& s) {
             // With eight colours, 14 is sent as bold plus 33. Bold is ended by a reset, and since
             // the reset clears the colours too, both must be sent again even where one has not
             // changed: 0;37;40.
             s.SetColors(14, 1);
             Text(s, 5, 5, "X");
             s.SetColors(7, 0);
             Text(s, 5, 6, "y");
         },
         "\x1b[5;5H\x1b[1;33;44mX\x1b[0;37;40my"},
        {"bold stays on between bright colours", ColorDepth::kEight, true, Nothing,
         [](Screen& s) {
             // Colours 14 and 12 are both bright, so bold needs no reset, and with the same
             // background the single parameter 31 is enough.
             s.SetColors(14, 1);
             Text(s, 5, 5, "X");
             s.SetColors(12, 1);
             Text(s, 5, 6, "Y");
         },
         "\x1b[5;5H\x1b[1;33;44mX\x1b[31mY"},
        {"monochrome sends no colour", ColorDepth::kMonochrome, true, Nothing,
         [](Screen& s) {
             s.SetColors(14, 1);
             Text(s, 5, 5, "X");
             s.SetColors(0, 7);
             Text(s, 5, 6, "Y");
         },
         "\x1b[5;5HXY"},
        {"monochrome: a colour change alone is no change", ColorDepth::kMonochrome, true, Nothing,
         [](Screen& s) {
             // The cells differ from the blanks on show in colour alone, which a monochrome
             // terminal is not sent, so nothing goes out.
             s.SetColors(0, 7);
             Text(s, 5, 5, "   ");
         },
         ""},
        {"box drawing as UTF-8", k16, true, Nothing,
         [](Screen& s) { Text(s, 1, 1, "\xc9\xcd\xbb"); },
         "\x1b[1;1H\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97"},
        {"box drawing as ASCII stand-ins", k16, false, Nothing,
         [](Screen& s) { Text(s, 1, 1, "\xc9\xcd\xbb\xfe"); }, "\x1b[1;1H+=+#"},
        {"character 0 shows as a blank", k16, true, Nothing, [](Screen& s) { Put(s, 3, 3, 0); },
         ""},
        {"control characters show as their pictures", k16, true, Nothing,
         [](Screen& s) {
             // Sent raw, these codes would ring the bell, open an escape sequence and move to a
             // new line. They go out as the PC's pictures for them instead, each a three-byte
             // UTF-8 character.
             Put(s, 3, 3, 0x07);
             Put(s, 3, 4, 0x1b);
             Put(s, 3, 5, 0x0a);
         },
         "\x1b[3;3H\xe2\x80\xa2\xe2\x86\x90\xe2\x97\x99"},
        {"control characters in ASCII", k16, false, Nothing,
         [](Screen& s) {
             Put(s, 3, 3, 0x07);
             Put(s, 3, 4, 0x9b);
         },
         "\x1b[3;3H??"},
        {"PC character 155 is not the C1 byte 0x9B", k16, true, Nothing,
         [](Screen& s) { Put(s, 3, 3, 0x9b); }, "\x1b[3;3H\xc2\xa2"},
        {"cursor shown", k16, true, Nothing,
         [](Screen& s) {
             // A redraw leaves the terminal's cursor hidden for this screen. The move comes first,
             // so the cursor appears at its final place.
             s.Locate(16, 1);
             s.ShowCursor(true);
         },
         "\x1b[16;1H\x1b[?25h"},
        {"cursor hidden", k16, true,
         [](Screen& s) {
             // Hiding needs no move, since the position of a hidden cursor does not show.
             s.Locate(16, 1);
             s.ShowCursor(true);
         },
         [](Screen& s) { s.ShowCursor(false); }, "\x1b[?25l"},
        {"shown cursor moves", k16, true,
         [](Screen& s) {
             s.Locate(16, 1);
             s.ShowCursor(true);
         },
         [](Screen& s) { s.Locate(3, 4); }, "\x1b[3;4H"},
        {"shown cursor already after the written cell", k16, true,
         [](Screen& s) {
             // Text leaves the screen's cursor at column 35, which is also where the terminal's
             // cursor stands after the letter, so no closing move is sent.
             s.Locate(16, 1);
             s.ShowCursor(true);
         },
         [](Screen& s) { Text(s, 12, 34, "a"); }, "\x1b[12;34Ha"},
        {"hiding comes before the cells", k16, true,
         [](Screen& s) {
             s.Locate(16, 1);
             s.ShowCursor(true);
         },
         [](Screen& s) {
             // The hide sequence goes out ahead of the cells, so the cursor is not seen travelling
             // to them.
             s.ShowCursor(false);
             Text(s, 2, 2, "a");
         },
         "\x1b[?25l\x1b[2;2Ha"},
    };
    for (const FrameCase& c : cases) {
        Screen screen;
        c.before(screen);
        ScreenWriter writer(c.depth, c.utf8);
        // The output is dropped on purpose: the call only makes the writer take the `before`
        // screen as shown.
        writer.Redraw(screen);
        c.after(screen);
        EXPECT_EQ(Visible(writer.Frame(screen)), Visible(c.expected)) << c.name;
        // Nothing has changed since the last call, so any byte here means that the writer's record
        // of the terminal does not match what it sent.
        EXPECT_EQ(Visible(writer.Frame(screen)), "") << c.name << ": a second frame";
    }
}

// A gap of unchanged cells is rewritten only where that is shorter than the cursor move past
// it, so the writer need not look at a gap longer than the longest move it ever sends: its
// limit is that move's length, and a gap one cell shorter than the move is still rewritten.
TEST(ScreenWriter, GapLimitIsTheLongestCursorMove) {
    // Tries all 2000 cells, each with a new screen and writer, so that each output is one move
    // followed by x. Taking 1 off the size leaves the move; the longest, such as ESC [25;80H, has
    // 8 bytes.
    std::size_t longest = 0;
    for (int row = 1; row <= Screen::kRows; ++row) {
        for (int col = 1; col <= Screen::kColumns; ++col) {
            Screen screen;
            ScreenWriter writer(ColorDepth::kSixteen, true);
            writer.Redraw(screen);
            Put(screen, row, col, 'x');
            const std::string out = writer.Frame(screen);
            ASSERT_TRUE(out.starts_with("\x1b[") && out.ends_with("Hx")) << Visible(out);
            longest = std::max(longest, out.size() - 1);
        }
    }
    EXPECT_EQ(longest, 8u);
    EXPECT_EQ(ScreenWriter::kLongestGap, static_cast<int>(longest));

    // Columns 71 to 77 are a gap of 7 cells, one less than the 8 bytes of the move to column 78,
    // so blanks are sent in its place.
    Screen screen;
    ScreenWriter writer(ColorDepth::kSixteen, true);
    writer.Redraw(screen);
    Put(screen, 25, 70, 'x');
    Put(screen, 25, 78, 'y');
    EXPECT_EQ(Visible(writer.Frame(screen)), Visible("\x1b[25;70Hx       y"));
}

TEST(ScreenWriter, PaletteToTerminalColours) {
    // PC blue (1) is the terminal's colour 4 and PC red (4) its colour 1.
    const int foreground[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
    // Backgrounds have eight entries and no bright half, in the same swapped order as the
    // foregrounds: PC cyan, 3, is the terminal's 6, hence 46.
    const int background[8] = {40, 44, 42, 46, 41, 45, 43, 47};
    for (int fg = 0; fg < 16; ++fg) {
        for (int bg = 0; bg < 8; ++bg) {
            if (fg == 7 && bg == 0) continue;  // the colours the terminal already has
            Screen screen;
            ScreenWriter writer(ColorDepth::kSixteen, true);
            writer.Redraw(screen);
            screen.SetColors(fg, bg);
            Text(screen, 1, 1, "x");
            // Builds the parameters the writer should send, leaving out a colour that is already
            // set. Foreground 1 on 0 gives "34", 7 on 1 gives "44" and 14 on 1 gives "93;44".
            std::string params;
            if (fg != 7) params = std::to_string(foreground[fg]);
            if (bg != 0) params += (params.empty() ? "" : ";") + std::to_string(background[bg]);
            EXPECT_EQ(Visible(writer.Frame(screen)), Visible("\x1b[1;1H\x1b[" + params + "mx"))
                << "foreground " << fg << " background " << bg;
        }
    }
}

TEST(ScreenWriter, TypingIntoAFieldIsCheap) {
    Screen screen;
    ScreenWriter writer(ColorDepth::kSixteen, true);
    writer.Redraw(screen);
    screen.SetColors(14, 1);
    Text(screen, 10, 2, "Name:");
    // The bar is written last, so its colours are the ones the terminal is left with. That is why
    // the letter typed into it below needs no colour sequence: it costs 8 bytes of move and 1 of
    // text.
    screen.SetColors(0, 7);
    Text(screen, 10, 20, std::string(17, '\xfe'));  // the field's bar of filled squares
    screen.Locate(10, 20);
    writer.Frame(screen);

    Text(screen, 10, 20, "A");
    const std::string first = writer.Frame(screen);
    EXPECT_EQ(Visible(first), Visible("\x1b[10;20HA"));
    EXPECT_LE(first.size(), 12u);
    Text(screen, 10, 21, "B");
    EXPECT_EQ(writer.Frame(screen), "B");  // the terminal cursor already stands there
}

// Everything the writer sends is either one of its own CSI sequences or a printable glyph.
// Returns the first fault found, empty when there is none.
std::string FirstFault(const std::string& bytes, bool utf8) {
    // `i` stands at the start of a sequence or character on every pass, and each branch either
    // returns a fault or moves it past one whole item.
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == 0x1b) {
            if (i + 1 >= bytes.size() || bytes[i + 1] != '[')
                return "ESC without [ at " + std::to_string(i);
            // `j` skips the digits, semicolons and question marks and must then land on H, J, m, h
            // or l, the closing letters accepted here. A sequence that breaks off is a fault as
            // well. A new kind of sequence in the writer needs its letter added to this test.
            std::size_t j = i + 2;
            while (j < bytes.size() &&
                   ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';' || bytes[j] == '?'))
                ++j;
            if (j >= bytes.size() || (bytes[j] != 'H' && bytes[j] != 'J' && bytes[j] != 'm' &&
                                      bytes[j] != 'h' && bytes[j] != 'l'))
                return "odd sequence at " + std::to_string(i);
            i = j + 1;
            continue;
        }
        // Line feeds, carriage returns and tabs count as faults too, since the writer moves the
        // cursor by sequences alone.
        if (b < 0x20 || b == 0x7f)
            return "control byte " + std::to_string(b) + " at " + std::to_string(i);
        if (b < 0x80) {
            ++i;
            continue;
        }
        if (!utf8) return "byte above ASCII at " + std::to_string(i);
        // The first byte gives the length. Continuation bytes and the values 0xC0 and 0xC1, which
        // could only begin an overlong form, give 0 and are refused.
        std::size_t length = b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : b >= 0xc2 ? 2 : 0;
        if (length == 0 || i + length > bytes.size()) return "bad UTF-8 at " + std::to_string(i);
        // The shift leaves the data bits of the first byte: 0x1F for two bytes, 0x0F for three and
        // 0x07 for four. Each further byte adds six bits.
        char32_t code = b & (0x7f >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(bytes[i + k]);
            if ((c & 0xc0) != 0x80) return "bad UTF-8 at " + std::to_string(i);
            code = (code << 6) | (c & 0x3f);
        }
        // Terminals may obey the codes 0x80 to 0x9F as controls even when they arrive as
        // well-formed UTF-8. The cent sign, bytes C2 A2, decodes to 0xA2 and passes; C2 9B would
        // decode to 0x9B and fail.
        if (code < 0xa0) return "C1 control at " + std::to_string(i);
        i += length;
    }
    return "";
}

TEST(ScreenWriter, NoControlByteEverReachesTheTerminal) {
    Screen screen;
    for (int ch = 0; ch < 256; ++ch) {
        // Spreads the 256 codes over rows 1 to 4 and runs through all 128 colour pairs twice. Code
        // 255 lands in row 4, column 16, with foreground 15 on background 7.
        screen.SetColors(ch % 16, (ch / 16) % 8);
        Put(screen, 1 + ch / 80, 1 + ch % 80, static_cast<std::uint8_t>(ch));
    }
    for (const bool utf8 : {true, false}) {
        for (const ColorDepth depth :
             {ColorDepth::kSixteen, ColorDepth::kEight, ColorDepth::kMonochrome}) {
            ScreenWriter writer(depth, utf8);
            const std::string bytes = writer.Redraw(screen);
            EXPECT_EQ(FirstFault(bytes, utf8), "")
                << "utf8 " << utf8 << " depth " << static_cast<int>(depth);
        }
    }
}

// Colours 14 on 1 are set, yet the one colour sequence expected is the reset at the start. Compare
// the next test, where a terminal with colours is sent the blanks as well.
TEST(ScreenWriter, MonochromeRedrawHasOnlyTheReset) {
    Screen screen;
    screen.SetColors(14, 1);
    Text(screen, 2, 3, "Hi");
    ScreenWriter writer(ColorDepth::kMonochrome, true);
    // The clear already shows the blanks; only the text is written.
    EXPECT_EQ(Visible(writer.Redraw(screen)), Visible("\x1b[0m\x1b[H\x1b[2J\x1b[?25l\x1b[2;3HHi"));
}

TEST(ScreenWriter, RedrawPaintsEveryCellInColour) {
    Screen screen;
    ScreenWriter writer(ColorDepth::kSixteen, true);
    // After this frame the writer takes the terminal as up to date. The redraw must paint
    // everything all the same, because it is used when the picture can no longer be relied on.
    writer.Frame(screen);
    const std::string bytes = writer.Redraw(screen);
    const std::string row(80, ' ');
    // The first row needs no move, as the clear has already put the cursor at the top left. The
    // blanks are sent in 37;40 because after a reset the cleared cells have the terminal's default
    // colours, which need not be light grey on black.
    std::string expected = "\x1b[0m\x1b[H\x1b[2J\x1b[?25l\x1b[37;40m" + row;
    for (int r = 2; r <= 25; ++r) expected += "\x1b[" + std::to_string(r) + ";1H" + row;
    EXPECT_EQ(Visible(bytes), Visible(expected));
}

TEST(ScreenWriter, FirstFrameOfAnUnknownTerminalResetsTheColours) {
    Screen screen;
    screen.SetColors(14, 1);
    Text(screen, 1, 1, "A");
    // No Redraw comes first, so the writer knows nothing of the terminal: it hides the cursor,
    // moves to the first cell and puts a 0 in front of the first colours. Later cells build on
    // that and need no further reset, as 37;40 shows.
    ScreenWriter writer(ColorDepth::kSixteen, true);
    const std::string bytes = writer.Frame(screen);
    // Whatever was on before (bold, reverse) goes with the reset.
    EXPECT_TRUE(bytes.starts_with("\x1b[?25l\x1b[1;1H\x1b[0;93;44mA\x1b[37;40m "))
        << Visible(bytes);
}

TEST(ScreenWriter, LeaveResetsAndShowsTheCursorAtThePcCursor) {
    Screen screen;
    screen.SetColors(14, 1);
    Text(screen, 2, 2, "x");
    screen.Locate(16, 1);
    ScreenWriter writer(ColorDepth::kSixteen, true);
    writer.Redraw(screen);
    // The cursor is shown at the screen's own position although this screen never asked for it to
    // be visible, so that whatever uses the terminal next finds it there.
    EXPECT_EQ(Visible(writer.Leave(screen)), Visible("\x1b[0m\x1b[16;1H\x1b[?25h"));
    // What the terminal shows afterwards is not taken as known: the next frame paints it all.
    EXPECT_GT(writer.Frame(screen).size(), 2000u);
}

// Random screens and random changes to them: what a frame sends after the screen before it,
// and what a redraw of the new screen sends to a terminal of its own, leave the two terminals
// showing the same cells in the same colours, with the cursor in the same place, at every
// colour depth, in UTF-8 and in ASCII. The changes come in runs along a row with short
// unchanged gaps between them, in colours that repeat, so that the writer rewrites gaps,
// keeps colours across cells and turns bold off as often as it moves.
class RandomScreens {
  public:
    // The seed fixes the run of numbers, so a failure can be repeated from the seed named in its
    // trace.
    explicit RandomScreens(unsigned seed) : random_(seed) {}

    // A number from 0 to n - 1; n must be at least 1. Below(4) != 0 is therefore true three times
    // in four.
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    // A colour of a small set most of the time, so that neighbours share it.
    std::pair<int, int> Colors() {
        static constexpr std::pair<int, int> kCommon[] = {{color::kLightGray, color::kBlack},
                                                          {color::kWhite, color::kBlue},
                                                          {color::kYellow, color::kBlue},
                                                          {color::kBlack, color::kLightGray}};
        // Three calls in four take one of the common pairs; the rest may give any of the 16
        // foregrounds on any of the 8 backgrounds.
        if (Below(4) != 0) return kCommon[Below(4)];
        return {Below(16), Below(8)};
    }

    // One character in four is any code at all, one in four lies from 0xB0 to 0xDF, and the other
    // half are capital letters.
    std::uint8_t Character() {
        switch (Below(4)) {
            case 0: return static_cast<std::uint8_t>(Below(256));  // controls and 0 among them
            case 1: return static_cast<std::uint8_t>(0xB0 + Below(48));  // box drawing
            default: return static_cast<std::uint8_t>('A' + Below(26));
        }
    }

    // Sets a run of cells from (row, col) on, in one colour; the last cell of the screen is
    // left alone, as writing it would scroll the screen.
    void Run(Screen& screen, int row, int col, int length) {
        const auto [fg, bg] = Colors();
        screen.SetColors(fg, bg);
        // A run that would pass column 80 is cut there and does not go on in the next row, so
        // callers need not clip the length.
        for (int c = col; c < col + length && c <= Screen::kColumns; ++c) {
            if (row == Screen::kRows && c == Screen::kColumns) break;
            Put(screen, row, c, Character());
        }
    }

    void Fill(Screen& screen) {
        for (int row = 1; row <= Screen::kRows; ++row)
            for (int col = 1; col <= Screen::kColumns;) {
                // Runs of 1 to 12 cells follow each other without gaps, so the whole row is
                // covered and neighbouring cells tend to share a colour.
                const int length = 1 + Below(12);
                Run(screen, row, col, length);
                col += length;
            }
        PlaceCursor(screen);
    }

    void Change(Screen& screen) {
        // One frame in three may have up to 59 groups of runs, the others up to 5. Zero is
        // possible, which also tries frames where no cell changes.
        const int runs = Below(3) == 0 ? Below(60) : Below(6);
        for (int i = 0; i < runs; ++i) {
            const int row = 1 + Below(Screen::kRows);
            int col = 1 + Below(Screen::kColumns);
            // A few runs along the row with gaps of up to ten unchanged cells between them.
            for (int pieces = 1 + Below(4); pieces > 0 && col <= Screen::kColumns; --pieces) {
                const int length = 1 + Below(5);
                Run(screen, row, col, length);
                // Leaves 1 to 10 cells untouched, which falls on both sides of the writer's gap
                // limit of 8. A run of 3 at column 10 fills 10 to 12, and the next begins
                // somewhere from 14 to 23.
                col += length + 1 + Below(10);
            }
        }
        // In the other frames the cursor stays where the last written cell left it, which tries
        // the case where the closing move can be left out.
        if (Below(3) == 0) PlaceCursor(screen);
    }

  private:
    void PlaceCursor(Screen& screen) {
        screen.Locate(1 + Below(Screen::kRows), 1 + Below(Screen::kColumns));
        screen.ShowCursor(Below(3) != 0);
    }

    std::mt19937 random_;
};

TEST(ScreenWriter, FramesLeaveTheTerminalAsARedrawDoes) {
    using tavello::testing::VirtualTerminal;
    const struct {
        const char* name;
        ColorDepth depth;
        bool utf8;
    } kinds[] = {
        {"sixteen colours, UTF-8", ColorDepth::kSixteen, true},
        {"sixteen colours, ASCII", ColorDepth::kSixteen, false},
        {"eight colours, UTF-8", ColorDepth::kEight, true},
        {"eight colours, ASCII", ColorDepth::kEight, false},
        {"monochrome, UTF-8", ColorDepth::kMonochrome, true},
    };
    for (const auto& kind : kinds) {
        for (unsigned seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(std::string(kind.name) + ", seed " + std::to_string(seed));
            RandomScreens random(seed);
            Screen screen;
            random.Fill(screen);
            // This writer and its terminal live through all 40 frames, so a mistake in one frame
            // stays on the terminal and shows up in the comparison, even if later frames leave
            // that cell alone.
            ScreenWriter writer(kind.depth, kind.utf8);
            VirtualTerminal diffed;
            diffed.Play(writer.Redraw(screen));
            for (int frame = 1; frame <= 40; ++frame) {
                random.Change(screen);
                diffed.Play(writer.Frame(screen));
                // A new writer and a new terminal have no history, so their picture depends on the
                // present screen alone and serves as the measure for the other one.
                ScreenWriter fresh(kind.depth, kind.utf8);
                VirtualTerminal redrawn;
                redrawn.Play(fresh.Redraw(screen));
                // Stops at the first frame that differs, since the frames after it would inherit
                // the damage.
                ASSERT_EQ(VirtualTerminal::Difference(diffed, redrawn), "") << "frame " << frame;
                // And the redraw shows the screen's own characters.
                for (int row = 1; row <= Screen::kRows; ++row)
                    for (int col = 1; col <= Screen::kColumns; ++col)
                        ASSERT_EQ(redrawn.At(row, col).glyph, fresh.Glyph(screen.At(row, col).ch))
                            << "row " << row << " column " << col;
            }
        }
    }
}

// Fewer than eight colours count as none, as the 2 shows, and more than sixteen are used as
// sixteen. A count of -1 is taken like 0.
TEST(ScreenWriter, DepthAndLocale) {
    EXPECT_EQ(DepthForColors(-1), ColorDepth::kMonochrome);
    EXPECT_EQ(DepthForColors(0), ColorDepth::kMonochrome);
    EXPECT_EQ(DepthForColors(2), ColorDepth::kMonochrome);
    EXPECT_EQ(DepthForColors(8), ColorDepth::kEight);
    EXPECT_EQ(DepthForColors(16), ColorDepth::kSixteen);
    EXPECT_EQ(DepthForColors(256), ColorDepth::kSixteen);

    struct LocaleCase {
        const char* lc_all;
        const char* lc_ctype;
        const char* lang;
        bool utf8;
    };
    // The first of LC_ALL, LC_CTYPE and LANG that is set and not empty decides alone: a "C" in
    // LC_ALL rules out UTF-8 even when both others name it. The spellings "UTF-8" and "utf8" both
    // count, and with nothing set the answer is no.
    const LocaleCase cases[] = {
        {nullptr, nullptr, "C.UTF-8", true},
        {nullptr, nullptr, "en_US.utf8", true},
        {nullptr, "de_DE.UTF-8", "C", true},
        {"C", "de_DE.UTF-8", "en_US.UTF-8", false},  // LC_ALL decides
        {"", "", "fr_FR.UTF-8", true},               // empty values do not count
        {nullptr, nullptr, "POSIX", false},
        {nullptr, nullptr, "de_DE.ISO-8859-1", false},
        {nullptr, nullptr, nullptr, false},
    };
    for (const LocaleCase& c : cases) {
        EXPECT_EQ(platform::LocaleIsUtf8(c.lc_all, c.lc_ctype, c.lang), c.utf8)
            << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

}  // namespace
}  // namespace console
