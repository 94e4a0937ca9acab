#include "label/label_stock.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "label/stock_database.hpp"
#include "shared/shown_text.hpp"

namespace tvl::label {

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
    stocks.push_back({"disk35-letter",
                      "3.5-inch diskette labels, 2 3/4 x 2 3/4 in, 9 on US Letter",
                      2.75 * kInch,
                      2.75 * kInch,
                      8.5 * kInch,
                      11 * kInch,
                      {{3, 3, 0.125 * kInch, 0.5 * kInch, 2.75 * kInch, 3 * kInch}},
                      0.0625 * kInch,
                      0.0625 * kInch,
                      "na_letter_8.5x11in"});
    stocks.push_back({"disk35-a4",
                      "3.5-inch diskette labels, 70 x 71.9 mm, 8 on A4",
                      70,
                      71.9,
                      210,
                      297,
                      {{2, 4, 17, 5, 104.5, 72}},
                      2.5,
                      1.5,
                      "iso_a4_210x297mm"});
    stocks.push_back({"disk525-cont",
                      "5.25-inch continuous labels, 4 x 1 7/16 in, one a page of 5 x 1 1/2 in",
                      4 * kInch,
                      1.4375 * kInch,
                      5 * kInch,
                      1.5 * kInch,
                      {{1, 1, 0.5 * kInch, 0.03125 * kInch, 4 * kInch, 1.5 * kInch}},
                      0,
                      0.0625 * kInch,
                      "custom_5x1.5in_5x1.5in"});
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

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    return out;
}

std::string Measures(const LabelStock& s) {
    std::string out = "    label " + Millimetres(s.label_width) + " x " +
                      Millimetres(s.label_height) + " mm, sheet " + Millimetres(s.sheet_width) +
                      " x " + Millimetres(s.sheet_height) + " mm, ";
    if (s.layouts.size() != 1)
        return out + std::to_string(s.PerSheet()) + " a sheet in " +
               std::to_string(s.layouts.size()) + " grids\n";
    const StockLayout& l = s.layouts.front();
    return out + std::to_string(l.across) + " across x " + std::to_string(l.down) +
           " down, first at " + Millimetres(l.left) + ", " + Millimetres(l.top) + " mm, pitch " +
           Millimetres(l.pitch_x) + " x " + Millimetres(l.pitch_y) + " mm\n";
}

std::string DatabaseMissing(const std::string& folder) {
    return "the label template database is not installed (" + folder + "; the Debian package " +
           kStockDatabasePackage + " brings it)";
}

}  // namespace

int LabelStock::PerSheet() const {
    // Counted wide and stopped at the bound: a crafted template's grids overflow an int.
    long long places = 0;
    for (const StockLayout& layout : layouts) {
        places += static_cast<long long>(layout.across) * layout.down;
        if (places > kMaxPlacesASheet) return kMaxPlacesASheet + 1;
    }
    return static_cast<int>(places);
}

namespace {

// The row a label's top edge lies in: its distance from the sheet's top in whole hundredths of
// a millimetre, halves away from zero. Worked out here rather than by a rounding function: tvl
// takes nothing from the maths library, which it would otherwise load at every start.
double RowOf(double y) {
    const double hundredths = y * 100;
    if (!(std::fabs(hundredths) < 0x1p52)) return hundredths;  // already whole, or no number
    const double whole = static_cast<double>(static_cast<long long>(hundredths));
    const double rest = hundredths - whole;  // exact: the whole is nought or over half of it
    if (rest >= 0.5) return whole + 1;
    if (rest <= -0.5) return whole - 1;
    return whole;
}

}  // namespace

std::vector<StockPlace> StockPlaces(const LabelStock& stock) {
    std::vector<StockPlace> places;
    places.reserve(static_cast<std::size_t>(stock.PerSheet()));
    for (const StockLayout& l : stock.layouts)
        for (int row = 0; row < l.down; ++row)
            for (int column = 0; column < l.across; ++column)
                places.push_back({l.left + column * l.pitch_x, l.top + row * l.pitch_y});
    // Rows told apart to a hundredth of a millimetre, so that the grids of a product with
    // several layouts interleave as the eye reads them.
    std::stable_sort(places.begin(), places.end(), [](const StockPlace& a, const StockPlace& b) {
        const double ay = RowOf(a.y);
        const double by = RowOf(b.y);
        if (ay != by) return ay < by;
        return a.x < b.x;
    });
    return places;
}

const std::vector<LabelStock>& BuiltInStocks() {
    static const std::vector<LabelStock> kStocks = MakeStocks();
    return kStocks;
}

namespace {

bool ParseSize(std::string_view text, double& width, double& height) {
    const std::size_t x = text.find_first_of("xX");
    return x != std::string_view::npos && ParseLength(text.substr(0, x), width) &&
           ParseLength(text.substr(x + 1), height);
}

// A name that is neither built in nor a size: a product of the database, if it has one.
Result<LabelStock> ChooseProduct(std::string_view name, const std::string& folder) {
    const Result<StockDatabase> read = ReadStockDatabase(folder);
    if (!read) return read.failure();
    const StockDatabase& database = *read;
    const DatabaseProduct* product = database.found ? FindProduct(database, name) : nullptr;
    if (product != nullptr && product->shape.empty()) return product->stock;
    if (product != nullptr) {
        // "an elliptical", "a round", "a CD" label.
        const bool vowel =
            std::string_view("aeiou").find(product->shape.front()) != std::string_view::npos;
        return Failure{FailureKind::kUsage, product->stock.name + (vowel ? " is an " : " is a ") +
                                                product->shape +
                                                " label: only rectangular labels are drawn"};
    }
    std::string message = "unknown stock \"" + std::string(name) +
                          "\": give a name from --stock list, a label product such as "
                          "\"Avery 5196\", or a size WxH in millimetres (for example 70x52)";
    if (!database.found) message += "; " + DatabaseMissing(folder);
    return Failure{FailureKind::kUsage, std::move(message)};
}

}  // namespace

std::string CustomMediaName(double width_mm, double height_mm) {
    // The shortest decimal that gives the length back to a micrometre.
    const auto decimal = [](double value) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.3f", value);
        std::string text = buffer;
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
        return text;
    };
    const std::string size = decimal(width_mm) + "x" + decimal(height_mm) + "mm";
    return "custom_" + size + "_" + size;
}

Result<LabelStock> ChooseStock(std::string_view name_or_size, const std::string& database_folder) {
    for (const LabelStock& stock : BuiltInStocks())
        if (stock.name == name_or_size) return stock;
    double width = 0;
    double height = 0;
    if (!ParseSize(name_or_size, width, height))
        return ChooseProduct(name_or_size,
                             database_folder.empty() ? StockDatabaseFolder() : database_folder);
    LabelStock stock;
    stock.name = std::string(name_or_size);
    stock.description =
        "one label of " + Millimetres(width) + " x " + Millimetres(height) + " mm a page";
    stock.label_width = stock.sheet_width = width;
    stock.label_height = stock.sheet_height = height;
    stock.layouts = {{1, 1, 0, 0, width, height}};
    // The same border as the built-in stocks, less on a very small label.
    stock.padding = std::min(1.5, std::min(width, height) / 20);
    stock.media = CustomMediaName(width, height);
    return stock;
}

Result<std::string> StockList(std::string_view word, const std::string& database_folder) {
    std::string out;
    for (const LabelStock& s : BuiltInStocks())
        out += s.name + "\n    " + s.description + "\n" + Measures(s);
    out += "WxH\n    one label of W x H millimetres a page, for example 70x52\n";

    const std::string folder = database_folder.empty() ? StockDatabaseFolder() : database_folder;
    const Result<StockDatabase> read = ReadStockDatabase(folder);
    if (!read) return read.failure();
    const StockDatabase& database = *read;
    if (!database.found)
        return out + "\nNo label products: " + DatabaseMissing(ShownText(folder)) + ".\n";
    const std::string wanted = Lower(word);
    std::string products;
    std::size_t shown = 0;
    for (const DatabaseProduct& product : database.products) {
        const LabelStock& s = product.stock;
        if (!wanted.empty() && Lower(s.name).find(wanted) == std::string::npos &&
            Lower(s.description).find(wanted) == std::string::npos)
            continue;
        ++shown;
        // The database is a file from outside: its texts reach the terminal made safe.
        products += ShownText(s.name) + "\n    " + ShownText(s.description);
        if (!product.shape.empty()) {
            products += " (" + ShownText(product.shape) + ": not drawn)\n";
            continue;
        }
        products += "\n" + Measures(s);
    }
    out += "\nLabel products of " + ShownText(folder) +
           (wanted.empty() ? "" : " holding \"" + ShownText(word) + "\"") + ": " +
           std::to_string(shown) + "\n" + products;
    return out;
}

Status CheckSkip(const LabelStock& stock, int skip) {
    if (skip >= 0 && skip < stock.PerSheet()) return Done();
    return Failure{FailureKind::kUsage,
                   "--skip " + std::to_string(skip) + ": a sheet of " + stock.name + " holds " +
                       std::to_string(stock.PerSheet()) + " labels, so skip 0 to " +
                       std::to_string(stock.PerSheet() - 1)};
}

LabelSlot SlotOf(const LabelStock& stock, int skip, std::size_t index) {
    // Asked once for each label drawn; the few places of a sheet cost nothing to work out.
    const std::vector<StockPlace> places = StockPlaces(stock);
    const std::size_t place = index + static_cast<std::size_t>(skip);
    LabelSlot slot;
    slot.sheet = static_cast<int>(place / places.size());
    const StockPlace& at = places[place % places.size()];
    slot.x = at.x;
    slot.y = at.y;
    return slot;
}

int SheetCount(const LabelStock& stock, int skip, std::size_t labels) {
    if (labels == 0) return 0;
    return SlotOf(stock, skip, labels - 1).sheet + 1;
}

}  // namespace tvl::label
