// The diskette's figures from the four numbers of TEMPSTAT.ZQW: the sides code, the free and
// the used bytes in single precision, one operation at a time, and no figure on overflow.
#include "dos/disk_figures.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <ostream>
#include <string>

#include "support/text.hpp"

namespace dos {
namespace {

using tavello::testing::TestName;

struct FiguresCase {
    const char* what;
    float sectors_per_unit, bytes_per_sector, free_units, total_units;
    std::string sides_code;
    std::optional<float> free_bytes, used_bytes;
};

void PrintTo(const FiguresCase& c, std::ostream* os) { *os << c.what; }

class DiskFiguresOf : public ::testing::TestWithParam<FiguresCase> {};

TEST_P(DiskFiguresOf, AreTheLabelsFigures) {
    const FiguresCase& c = GetParam();
    const DiskFigures figures =
        ComputeDiskFigures(c.sectors_per_unit, c.bytes_per_sector, c.free_units, c.total_units);
    EXPECT_EQ(figures.sides_code, c.sides_code);
    EXPECT_EQ(figures.free_bytes, c.free_bytes);
    EXPECT_EQ(figures.used_bytes, c.used_bytes);
}

constexpr float kHuge = 3e38f;

const FiguresCase kFiguresCases[] = {
    {"360K double-sided, half full", 2, 512, 175, 354, "2S", 179200.0f, 183296.0f},
    {"360K double-sided, empty", 2, 512, 354, 354, "2S", 362496.0f, 0.0f},
    {"320K double-sided, full", 2, 512, 0, 315, "2S", 0.0f, 322560.0f},
    {"180K single-sided, empty", 1, 512, 351, 351, "1S", 179712.0f, 0.0f},
    {"160K single-sided, part used", 1, 512, 100, 313, "1S", 51200.0f, 109056.0f},
    {"1.2M high density, empty", 1, 512, 2371, 2371, "2S", 1213952.0f, 0.0f},
    {"1.44M high density, empty", 1, 512, 2847, 2847, "2S", 1457664.0f, 0.0f},
    {"1.72M high density, full", 1, 512, 0, 3363, "2S", 0.0f, 1721856.0f},
    {"one sector a unit on 184320 bytes is single-sided", 1, 512, 0, 360, "1S", 0.0f, 184320.0f},
    {"one sector a unit on a unit more is double-sided", 1, 512, 0, 361, "2S", 0.0f, 184832.0f},
    {"one and a half sectors a unit", 1.5f, 512, 10, 20, "2S", 7680.0f, 7680.0f},
    {"a hard disk of four sectors a unit", 4, 512, 3000, 10405, "2S", 6144000.0f, 15165440.0f},
    {"no sector a unit counts as two-sided", 0, 512, 10, 20, "2S", 0.0f, 0.0f},
    // Beyond 24 bits the figures show single precision: 15330001533 rounds to 15330001920.
    {"free bytes beyond 24 bits round", 3, 511, 10000001, 10000003, "2S", 15330001920.0f, 3066.0f},
    // 16777217 units read as 16777216 in single precision.
    {"units at 24 bits", 8, 512, 16777215, 16777216.0f, "2S", 68719472640.0f, 4096.0f},
    // Rounded after each product: 270068891648, where one rounding of the whole would give
    // 270068908032.
    {"used bytes are rounded after each product", 7, 1000, 24637264, 63218536, "2S",
     172460851200.0f, 270068891648.0f},
    {"free bytes overflow: no free figure", 2, 512, kHuge, kHuge, "2S", std::nullopt, 0.0f},
    {"used bytes overflow: no used figure", 2, 512, 0, kHuge, "2S", 0.0f, std::nullopt},
    {"the product of the first two overflows: neither figure", 1e30f, 1e30f, 1, 2, "2S",
     std::nullopt, std::nullopt},
    // The diskette's size, not its free space, decides: 3e38 units of a byte are no diskette.
    {"the difference overflows: no used figure", 1, 1, -kHuge, kHuge, "2S", -kHuge, std::nullopt},
    {"infinite free units: neither figure", 2, 512, -std::numeric_limits<float>::infinity(), 10,
     "2S", std::nullopt, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Diskettes, DiskFiguresOf, ::testing::ValuesIn(kFiguresCases),
                         [](const auto& test_info) { return TestName(test_info.param.what); });

}  // namespace
}  // namespace dos
