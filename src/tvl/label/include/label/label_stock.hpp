// Label stock: where labels sit on a sheet. All lengths in millimetres, measured from the
// sheet's top-left corner; labels fill a sheet across, then down.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/failure.hpp"

namespace tvl {

struct LabelStock {
    std::string name;         // what --stock takes
    std::string description;  // one line for --stock list
    double label_width = 0;
    double label_height = 0;
    double sheet_width = 0;
    double sheet_height = 0;
    double left = 0;     // sheet edge to the first label's left edge
    double top = 0;      // sheet edge to the first label's top edge
    double pitch_x = 0;  // left edge of one label to the left edge of the next across
    double pitch_y = 0;  // top edge of one label to the top edge of the next down
    int across = 1;
    int down = 1;
    double padding = 0;  // blank border inside the label that nothing is printed on

    int PerSheet() const { return across * down; }
};

// A label's place on its sheet, after --skip.
struct LabelSlot {
    int sheet = 0;  // 0-based
    double x = 0;   // top-left corner on the sheet, mm
    double y = 0;
};

const std::vector<LabelStock>& BuiltInStocks();
inline constexpr const char* kDefaultStock = "disk35-letter";

// A built-in stock by name, or a single label per page of W x H millimetres ("70x52",
// "101.6x36.5"); the failure says what was wrong.
Result<LabelStock> ChooseStock(std::string_view name_or_size);

// The table that --stock list prints.
std::string StockList();

// Where the label of index `index` (0-based, in document order) goes when the first `skip`
// places of the first sheet are used already.
LabelSlot SlotOf(const LabelStock& stock, int skip, std::size_t index);

// How many sheets `labels` labels take after `skip` used places.
int SheetCount(const LabelStock& stock, int skip, std::size_t labels);

}  // namespace tvl
