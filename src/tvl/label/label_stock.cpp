#include "label/label_stock.hpp"

#include <charconv>
#include <cstdio>

namespace tvl {

namespace {

constexpr double kInch = 25.4;
constexpr double kMaxCustom = 1000;  // a metre: beyond any label or sheet

// Measurements of real stock. The 3.5-inch sheets: the US Letter sheet holds 3 x 3 labels of
// 2 3/4 in square, 1/8 in from the sides, 1/2 in from the top, rows 3 in apart; the A4 sheet
// holds 2 x 4 labels of 70 x 71.9 mm, 17 mm from the left and 5 mm from the top, 104.5 mm and
// 72 mm apart. The 5.25-inch continuous web carries labels of 4 x 1 7/16 in one across,
// 1 1/2 in apart (9 lines at 6 lines an inch), between 1/2-inch tractor strips; a page is one
// label's length of the web.
std::vector<LabelStock> MakeStocks() {
    std::vector<LabelStock> stocks;
    stocks.push_back({"disk35-letter", "3.5-inch diskette labels, 2 3/4 x 2 3/4 in, 9 on US Letter",
                      2.75 * kInch, 2.75 * kInch, 8.5 * kInch, 11 * kInch, 0.125 * kInch,
                      0.5 * kInch, 2.75 * kInch, 3 * kInch, 3, 3, 0.0625 * kInch});
    stocks.push_back({"disk35-a4", "3.5-inch diskette labels, 70 x 71.9 mm, 8 on A4", 70, 71.9, 210,
                      297, 17, 5, 104.5, 72, 2, 4, 1.5});
    stocks.push_back({"disk525-cont",
                      "5.25-inch continuous labels, 4 x 1 7/16 in, one a page of 5 x 1 1/2 in",
                      4 * kInch, 1.4375 * kInch, 5 * kInch, 1.5 * kInch, 0.5 * kInch,
                      0.03125 * kInch, 4 * kInch, 1.5 * kInch, 1, 1, 0.0625 * kInch});
    return stocks;
}

bool ParseLength(std::string_view text, double& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value > 0 &&
           value <= kMaxCustom;
}

std::string Millimetres(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
}

}  // namespace

const std::vector<LabelStock>& BuiltInStocks() {
    static const std::vector<LabelStock> kStocks = MakeStocks();
    return kStocks;
}

Result<LabelStock> ChooseStock(std::string_view name_or_size) {
    for (const LabelStock& stock : BuiltInStocks())
        if (stock.name == name_or_size) return stock;
    const std::size_t x = name_or_size.find_first_of("xX");
    double width = 0;
    double height = 0;
    if (x == std::string_view::npos || !ParseLength(name_or_size.substr(0, x), width) ||
        !ParseLength(name_or_size.substr(x + 1), height)) {
        return Failure{FailureKind::kUsage,
                       "unknown stock \"" + std::string(name_or_size) +
                           "\": give a name from --stock list or a size WxH in millimetres "
                           "(for example 70x52)"};
    }
    LabelStock stock;
    stock.name = std::string(name_or_size);
    stock.description =
        "one label of " + Millimetres(width) + " x " + Millimetres(height) + " mm a page";
    stock.label_width = stock.sheet_width = stock.pitch_x = width;
    stock.label_height = stock.sheet_height = stock.pitch_y = height;
    // The same border as the built-in stocks, less on a very small label.
    stock.padding = std::min(1.5, std::min(width, height) / 20);
    return stock;
}

std::string StockList() {
    std::string out;
    for (const LabelStock& s : BuiltInStocks()) {
        out += s.name + "\n    " + s.description + "\n";
        out += "    label " + Millimetres(s.label_width) + " x " + Millimetres(s.label_height) +
               " mm, sheet " + Millimetres(s.sheet_width) + " x " + Millimetres(s.sheet_height) +
               " mm, " + std::to_string(s.across) + " across x " + std::to_string(s.down) +
               " down, first at " + Millimetres(s.left) + ", " + Millimetres(s.top) +
               " mm, pitch " + Millimetres(s.pitch_x) + " x " + Millimetres(s.pitch_y) + " mm\n";
    }
    out += "WxH\n    one label of W x H millimetres a page, for example 70x52\n";
    return out;
}

LabelSlot SlotOf(const LabelStock& stock, int skip, std::size_t index) {
    const std::size_t place = index + static_cast<std::size_t>(skip);
    const std::size_t per_sheet = static_cast<std::size_t>(stock.PerSheet());
    const std::size_t on_sheet = place % per_sheet;
    const std::size_t across = static_cast<std::size_t>(stock.across);
    LabelSlot slot;
    slot.sheet = static_cast<int>(place / per_sheet);
    // Places fill a row across, then the next row down.
    const std::size_t column = on_sheet % across;
    const std::size_t row = on_sheet / across;
    slot.x = stock.left + static_cast<double>(column) * stock.pitch_x;
    slot.y = stock.top + static_cast<double>(row) * stock.pitch_y;
    return slot;
}

int SheetCount(const LabelStock& stock, int skip, std::size_t labels) {
    if (labels == 0) return 0;
    return SlotOf(stock, skip, labels - 1).sheet + 1;
}

}  // namespace tvl
