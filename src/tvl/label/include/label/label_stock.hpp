// Label stock: where labels sit on a sheet. All lengths in millimetres, measured from the
// sheet's top-left corner; labels fill a sheet in reading order: a row across, then down.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/failure.hpp"

namespace tvl::label {

// A grid of labels on the sheet; a product may have several side by side.
struct StockLayout {
    int across = 1;
    int down = 1;
    double left = 0;     // sheet edge to the first label's left edge
    double top = 0;      // sheet edge to the first label's top edge
    double pitch_x = 0;  // left edge of one label to the left edge of the next across
    double pitch_y = 0;  // top edge of one label to the top edge of the next down
};

// The most labels a sheet may hold: as many of the smallest label drawn (10 mm square) as the
// largest sheet (a metre square) holds side by side. Real stock holds a few hundred at most; a
// template past this is refused before its places are ever worked out.
inline constexpr int kMaxPlacesASheet = 100 * 100;

struct LabelStock {
    std::string name;         // what --stock takes
    std::string description;  // one line for --stock list
    double label_width = 0;
    double label_height = 0;
    double sheet_width = 0;
    double sheet_height = 0;
    std::vector<StockLayout> layouts;
    double corner_radius = 0;  // of the label's corners, for --outline
    double padding = 0;        // border inside the label that nothing is printed on
    std::string media;         // the sheet's size as a printer is told it ("iso_a4_210x297mm")

    // The places of a sheet, kMaxPlacesASheet + 1 for any number past the bound.
    int PerSheet() const;
};

// A label's place on the sheet (its top-left corner).
struct StockPlace {
    double x = 0;
    double y = 0;
};

// Every place of a sheet in reading order: by rows from the top, each row from the left.
std::vector<StockPlace> StockPlaces(const LabelStock& stock);

// A label's place on its sheet, after --skip.
struct LabelSlot {
    int sheet = 0;  // 0-based
    double x = 0;   // top-left corner on the sheet, mm
    double y = 0;
};

const std::vector<LabelStock>& BuiltInStocks();
inline constexpr const char* kDefaultStock = "disk35-letter";

// A built-in stock by name, a single label per page of W x H millimetres ("70x52",
// "101.6x36.5"), or a product of the label template database in `database_folder` ("Avery
// 5196", "avery-5196"; see label/stock_database.hpp); "" for the installed database. The
// failure says what was wrong.
Result<LabelStock> ChooseStock(std::string_view name_or_size,
                               const std::string& database_folder = "");

// The printing system's name for a sheet of this size that has no name of its own
// ("custom_70x52mm_70x52mm").
std::string CustomMediaName(double width_mm, double height_mm);

// The table that --stock list prints: the built-in stocks, then the products of the database
// whose brand, part or description holds `word` (any case; every product for an empty word).
// Fails when the database's reader cannot be loaded.
Result<std::string> StockList(std::string_view word = "", const std::string& database_folder = "");

// Whether `skip` places of a sheet can be used already; the failure says how many it has.
Status CheckSkip(const LabelStock& stock, int skip);

// Where the label of index `index` (0-based, in document order) goes when the first `skip`
// places of the first sheet are used already.
LabelSlot SlotOf(const LabelStock& stock, int skip, std::size_t index);

// How many sheets `labels` labels take after `skip` used places.
int SheetCount(const LabelStock& stock, int skip, std::size_t labels);

}  // namespace tvl::label
