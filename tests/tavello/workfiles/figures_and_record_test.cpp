// The disk figures from TEMPSTAT.ZQW in single precision, and the label record NAMEDISK.ZQW
// byte for byte as the label-printing stage reads it.
#include "tavello/figures_and_record.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

#include "support/scripted_run.hpp"
#include "tavello/program.hpp"

namespace tavello {
namespace {

using testing::DosFile;
using testing::ManyNames;
using testing::Row;
using testing::ScriptedRun;

std::uint32_t Bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// A fresh state holding the four TEMPSTAT.ZQW figures, as read from the file.
ProgramState WithTempStat(float s1, float s2, float s3, float s4) {
    ProgramState state;
    state.sectors_per_unit = s1;
    state.bytes_per_sector = s2;
    state.free_units = s3;
    state.total_units = s4;
    return state;
}

struct FigureCase {
    const char* what;
    float s1, s2, s3, s4;
    const char* sides;
    float figure1, figure2;
};

TEST(ComputeDiskFigures, SidesCodeAndBothFigures) {
    const std::vector<FigureCase> cases = {
        {"two sides", 2, 512, 175, 354, "2S", 179200, 183296},
        {"one side", 1, 512, 10, 351, "1S", 5120, 174592},
        {"sectors per unit 0", 0, 512, 10, 20, "2S", 0, 0},
        {"sectors per unit 1.5", 1.5f, 512, 10, 20, "2S", 7680, 7680},
        {"sectors per unit 4", 4, 512, 10, 20, "2S", 20480, 20480},
        {"sectors per unit just above 1", 1.0000001f, 512, 0, 0, "2S", 0, 0},
        {"more free units than total units", 2, 512, 354, 175, "2S", 362496, -183296},
        {"ten million and more", 2, 512, 10240, 20480, "2S", 10485760, 10485760},
        {"all zero, as after a failed read", 0, 0, 0, 0, "2S", 0, 0},
    };
    for (const FigureCase& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramState state = WithTempStat(c.s1, c.s2, c.s3, c.s4);
        tavello::ComputeDiskFigures(state);
        EXPECT_EQ(state.sides_code, c.sides);
        EXPECT_EQ(state.free_bytes, c.figure1);
        EXPECT_EQ(state.used_bytes, c.figure2);
        EXPECT_EQ(state.trap.error_code, 0);
    }
}

// Each product and difference is rounded to single precision before the next operation.
// For these values one rounding at the end, or another order, gives another last bit.
TEST(ComputeDiskFigures, RoundsEachOperationToSinglePrecisionInOrder) {
    ProgramState state = WithTempStat(51.0f, 99.8f, 67.4f, 18.2f);
    tavello::ComputeDiskFigures(state);

    volatile float s1 = state.sectors_per_unit, s2 = state.bytes_per_sector, s3 = state.free_units,
                   s4 = state.total_units;
    volatile float product = s1 * s2;
    volatile float figure1 = product * s3;
    volatile float difference = s4 - s3;
    volatile float scaled = difference * s1;
    volatile float figure2 = scaled * s2;
    EXPECT_EQ(Bits(state.free_bytes), Bits(figure1));
    EXPECT_EQ(Bits(state.used_bytes), Bits(figure2));
    EXPECT_EQ(state.free_bytes, 343052.5625f);
    EXPECT_EQ(state.used_bytes, -250418.15625f);

    // The case tells the orders apart: in double precision with one rounding at the end,
    // or with the factors taken in another order, the last bits differ.
    const float once1 = static_cast<float>(double(s1) * double(s2) * double(s3));
    const float other2 = static_cast<float>(float(s4 - s3) * float(s1 * s2));
    EXPECT_NE(Bits(once1), Bits(figure1));
    EXPECT_NE(Bits(other2), Bits(figure2));
}

TEST(ComputeDiskFigures, AFigureBeyondSinglePrecisionIsError6AndKeepsItsValue) {
    struct Case {
        float s1, s2, s3, s4;
        int step;
        float figure1, figure2;
    };
    const std::vector<Case> cases = {
        // Sectors per unit x bytes per sector overflows: free_bytes is not set; used_bytes is 0.
        {3e38f, 2, 1, 1, 1044, -1, 0},
        // The product is in range, its product with the free units is not.
        {2, 1e38f, 2, 2, 1044, -1, 0},
        // The difference overflows: free_bytes is set, used_bytes is not.
        {1, 1, -3e38f, 3e38f, 1046, -3e38f, -1},
        // The last product overflows.
        {1, 1e38f, 0, 4, 1046, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        ProgramState state = WithTempStat(c.s1, c.s2, c.s3, c.s4);
        state.free_bytes = -1;
        state.used_bytes = -1;
        tavello::ComputeDiskFigures(state);
        EXPECT_EQ(state.trap.error_code, 6);
        EXPECT_EQ(state.trap.error_step, c.step);
        EXPECT_EQ(state.free_bytes, c.figure1);
        EXPECT_EQ(state.used_bytes, c.figure2);
    }
}

// ---- NAMEDISK.ZQW through whole runs ---------------------------------------------------

const std::vector<std::string> kTypicalKeys = {"x",          "games\r",    "n",
                                               "line one\r", "line two\r", "\r"};

using testing::Zeros;

TEST(LabelRecord, TheGamesExampleByteForByte) {
    ScriptedRun run;
    run.PutUsualFiles(ManyNames(23));
    run.Run(kTypicalKeys);
    ASSERT_EQ(run.outcome.exit_status, 0);
    ASSERT_FALSE(run.outcome.keyboard_ended);
    // "GAMES" and 14 blanks, then the master flag blank; the count with its blank; the two
    // figures of 2, 512, 175, 354; the sides code; the two comments and six empty ones.
    const std::string text =
        "\"GAMES              \",\" 23\",179200,183296,\"2S\"\r\n"
        "\"line one\"\r\n"
        "\"line two\"\r\n"
        "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n";
    ASSERT_EQ(text.size(), 96u);
    EXPECT_EQ(run.disk.Get("NAMEDISK.ZQW"), text + "\x1A" + Zeros(31));
    EXPECT_EQ(run.screen.CursorRow(), 16);
    EXPECT_EQ(run.screen.CursorColumn(), 1);
    EXPECT_FALSE(run.disk.IsOpen());
}

TEST(LabelRecord, LabelLinesForOtherDisks) {
    struct Case {
        const char* what;
        std::string stats;
        std::vector<std::string> keys;
        std::string first_lines;
    };
    const std::vector<Case> cases = {
        {"one side, a master disk",
         "1 512 10 351\r\n",
         {"x", "disk 1\r", "y", "\r"},
         "\"DISK 1            M\",\" 23\",5120,174592,\"1S\"\r\n\"\"\r\n"},
        {"a negative second figure",
         "2,512,354,175\r\n",
         {"x", "games\r", "n", "\r"},
         "\"GAMES              \",\" 23\",362496,-183296,\"2S\"\r\n\"\"\r\n"},
        {"figures of ten million and more",
         "2,512,10240,20480\r\n",
         {"x", "big\r", "n", "\r"},
         "\"BIG                \",\" 23\",1.048576E+07,1.048576E+07,\"2S\"\r\n\"\"\r\n"},
        {"each operation rounded on its own",
         "51\r\n99.8\r\n67.4\r\n18.2\r\n",
         {"x", "odd\r", "n", "\r"},
         "\"ODD                \",\" 23\",343052.6,-250418.2,\"2S\"\r\n\"\"\r\n"},
        {"a double quote typed into a comment is refused",
         "2,512,175,354\r\n",
         {"x", "games\r", "n", "say \"hi\", then go\r", "\r"},
         "\"GAMES              \",\" 23\",179200,183296,\"2S\"\r\n\"say hi, then "
         "go\"\r\n\"\"\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedRun run;
        run.PutUsualFiles(ManyNames(23), "A:", c.stats);
        run.Run(c.keys);
        ASSERT_EQ(run.outcome.exit_status, 0);
        ASSERT_FALSE(run.outcome.keyboard_ended);
        const std::string bytes = run.disk.Get("NAMEDISK.ZQW");
        EXPECT_EQ(bytes.substr(0, c.first_lines.size()), c.first_lines);
        EXPECT_EQ(bytes.size() % 128, 0u);
    }
}

}  // namespace
}  // namespace tavello
