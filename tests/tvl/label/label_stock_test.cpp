// The built-in stocks are self-consistent measurements, custom sizes parse strictly, and
// labels take the sheet's places in order after the skipped ones.
#include "label/label_stock.hpp"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace tvl::label {
namespace {

TEST(LabelStock, EveryBuiltInLabelLiesOnItsSheetWithoutOverlap) {
    // A stock added to or taken from the built-in list has to change this count as well.
    ASSERT_EQ(BuiltInStocks().size(), 3u);
    for (const LabelStock& stock : BuiltInStocks()) {
        SCOPED_TRACE(stock.name);
        ASSERT_EQ(stock.layouts.size(), 1u);
        const StockLayout& grid = stock.layouts.front();
        // The pitch runs from one label's edge to the same edge of the next, so a pitch at least
        // as large as the label means that neighbours cannot overlap.
        EXPECT_GE(grid.pitch_x, stock.label_width);
        EXPECT_GE(grid.pitch_y, stock.label_height);
        // The far edge of the last column: the left margin, one pitch for each step between
        // columns, then one label. On disk35-a4 the last column starts at 17 + 1 x 104.5 = 121.5.
        const double right = grid.left + (grid.across - 1) * grid.pitch_x + stock.label_width;
        const double bottom = grid.top + (grid.down - 1) * grid.pitch_y + stock.label_height;
        EXPECT_GE(grid.left, 0);
        EXPECT_GE(grid.top, 0);
        // The small allowance takes up rounding in the sum when labels reach exactly to the
        // sheet's edge.
        EXPECT_LE(right, stock.sheet_width + 1e-9);
        EXPECT_LE(bottom, stock.sheet_height + 1e-9);
        EXPECT_GT(stock.padding, 0);
        EXPECT_LT(2 * stock.padding, stock.label_height);
    }
}

// Inch sizes are held in exact millimetres: 8.5 x 25.4 = 215.9 and 11 x 25.4 = 279.4.
TEST(LabelStock, KnowsTheRealSizes) {
    const LabelStock letter = *ChooseStock("disk35-letter");
    EXPECT_DOUBLE_EQ(letter.sheet_width, 215.9);
    EXPECT_DOUBLE_EQ(letter.sheet_height, 279.4);
    EXPECT_DOUBLE_EQ(letter.label_width, 69.85);
    EXPECT_EQ(letter.PerSheet(), 9);
    const LabelStock a4 = *ChooseStock("disk35-a4");
    EXPECT_DOUBLE_EQ(a4.sheet_width, 210);
    EXPECT_DOUBLE_EQ(a4.sheet_height, 297);
    EXPECT_EQ(a4.PerSheet(), 8);
    const LabelStock web = *ChooseStock("disk525-cont");
    EXPECT_DOUBLE_EQ(web.label_width, 101.6);
    EXPECT_DOUBLE_EQ(web.label_height, 36.5125);
    EXPECT_EQ(web.PerSheet(), 1);
}

TEST(ChooseStock, TakesWidthByHeightInMillimetres) {
    const Result<LabelStock> choice = ChooseStock("70x52.5");
    ASSERT_TRUE(choice.ok()) << choice.message();
    EXPECT_DOUBLE_EQ(choice->label_width, 70);
    EXPECT_DOUBLE_EQ(choice->label_height, 52.5);
    // A custom size is its own sheet, so the sheet measures equal the label's and there is one
    // label to a sheet.
    EXPECT_DOUBLE_EQ(choice->sheet_width, 70);
    EXPECT_DOUBLE_EQ(choice->sheet_height, 52.5);
    EXPECT_EQ(choice->PerSheet(), 1);
    EXPECT_TRUE(ChooseStock("101.6X36.5").ok());
}

TEST(ChooseStock, RefusesWhatIsNeitherNameNorSize) {
    // Each text breaks one rule: a missing or extra part, a size of zero, below zero or too large,
    // or stray spaces and units. C's strtod reads 0x52 as hexadecimal 82, so number parsing built
    // on it needs care with that row.
    for (const char* text : {"", "letter", "70", "70x", "x52", "70x52x3", "0x52", "70x-5",
                             "2000x50", "70 x 52", "70x52mm"}) {
        SCOPED_TRACE(text);
        const Result<LabelStock> choice = ChooseStock(text);
        EXPECT_FALSE(choice.ok());
        EXPECT_NE(choice.message().find("--stock list"), std::string::npos) << choice.message();
    }
}

TEST(StockList, ShowsEveryStockWithItsMeasures) {
    const std::string list = *StockList();
    for (const LabelStock& stock : BuiltInStocks()) {
        // The newline ties the match to the end of a line, so a name that merely begins another
        // name does not count.
        EXPECT_NE(list.find(stock.name + "\n"), std::string::npos) << stock.name;
        EXPECT_NE(list.find(stock.description), std::string::npos) << stock.name;
    }
    // 69.85 shows as 69.8 because the double nearest to it lies just below the half.
    EXPECT_NE(list.find("label 69.8 x 69.8 mm, sheet 215.9 x 279.4 mm, 3 across x 3 down"),
              std::string::npos)
        << list;
    EXPECT_NE(list.find("WxH"), std::string::npos);
}

// Rows are told apart to a hundredth of a millimetre, halves going up: a row 10.125 mm down
// is the row 10.13 mm down, and its labels interleave with that row's by their left edges.
TEST(StockPlaces, RowsMeetWithinAHundredthOfAMillimetreHalvesUp) {
    LabelStock stock;
    // The values are across, down, left, top, and the pitch across and down. 10.125 rounds up to
    // 10.13 and joins the second layout's row, where left edge 10 goes before 50. Rounded down to
    // 10.12, it would form an earlier row and put 50 first.
    stock.layouts = {{1, 2, 50, 10.125, 0, 20}, {1, 2, 10, 10.13, 0, 20}, {1, 1, 90, 10.1, 0, 0}};
    const StockPlace expected[] = {
        {90, 10.1}, {10, 10.13}, {50, 10.125}, {10, 30.13}, {50, 30.125}};
    const std::vector<StockPlace> places = StockPlaces(stock);
    ASSERT_EQ(places.size(), std::size(expected));
    for (std::size_t i = 0; i < places.size(); ++i) {
        SCOPED_TRACE("place " + std::to_string(i + 1));
        // Rounding decides the order only; the places keep their exact measures, such as 10.125.
        EXPECT_DOUBLE_EQ(places[i].x, expected[i].x);
        EXPECT_DOUBLE_EQ(places[i].y, expected[i].y);
    }
}

TEST(SlotOf, FillsAcrossThenDownThenTheNextSheetAfterTheSkipped) {
    const LabelStock a4 = *ChooseStock("disk35-a4");  // 2 across, 4 down
    struct Case {
        int skip;
        std::size_t index;
        int sheet;
        double x, y;
    };
    // Labels, sheets and skips count from 0, and a label's place is skip + index. Skip 3 with
    // label 5 gives place 8, one past the 8 on a sheet, so it is the first place of sheet 1, at
    // 17, 5.
    const Case cases[] = {
        {0, 0, 0, 17, 5},      {0, 1, 0, 121.5, 5},   {0, 2, 0, 17, 77},
        {0, 7, 0, 121.5, 221}, {0, 8, 1, 17, 5},      {3, 0, 0, 121.5, 77},
        {3, 5, 1, 17, 5},      {7, 0, 0, 121.5, 221}, {7, 1, 1, 17, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("skip " + std::to_string(c.skip) + ", label " + std::to_string(c.index));
        const LabelSlot slot = SlotOf(a4, c.skip, c.index);
        EXPECT_EQ(slot.sheet, c.sheet);
        EXPECT_DOUBLE_EQ(slot.x, c.x);
        EXPECT_DOUBLE_EQ(slot.y, c.y);
    }
    EXPECT_EQ(SheetCount(a4, 0, 0), 0);
    EXPECT_EQ(SheetCount(a4, 0, 8), 1);
    EXPECT_EQ(SheetCount(a4, 1, 8), 2);
    // Skipped places use up room on the first sheet: 7 + 1000 = 1007 places, and 1007 / 8 = 125.9
    // rounds up to 126.
    EXPECT_EQ(SheetCount(a4, 7, 1000), 126);
}

}  // namespace
}  // namespace tvl::label
