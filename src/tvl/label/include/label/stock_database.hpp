// Real label products from the label template database of Debian's glabels-data package: one
// XML file per maker under /usr/share/libglabels-3.0/templates, the sheets in paper-sizes.xml.
// Each product becomes a LabelStock named "Brand Part"; an `equiv` product takes the
// measurements of the part it names. Round, elliptical and CD labels are kept apart, so that a
// request for one is refused with the reason.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "label/label_stock.hpp"
#include "shared/failure.hpp"

namespace tvl::label {

inline constexpr const char* kStockDatabaseFolder = "/usr/share/libglabels-3.0/templates";
inline constexpr const char* kStockDatabasePackage = "glabels-data";

// The folder read: $TVL_TEMPLATES when set, else kStockDatabaseFolder.
std::string StockDatabaseFolder();

struct DatabaseProduct {
    LabelStock stock;   // name "Brand Part"; for a shape other than a rectangle, sizes unset
    std::string shape;  // "" for a rectangle, else "round", "elliptical" or "CD"
};

struct StockDatabase {
    std::vector<DatabaseProduct> products;  // in the files' order, then the aliases
    bool found = false;                     // false: the folder or its paper sizes are missing
    std::vector<std::string> warnings;      // files or templates that could not be read
};

// Reads every *-templates.xml of `folder` with paper-sizes.xml. A folder without the database
// is a database not found; the failure is tvl's own, a reader that cannot be loaded.
Result<StockDatabase> ReadStockDatabase(const std::string& folder);

// A length of the database in millimetres: "2.75in", "70mm", "1cm", "1pc", "12pt", or a bare
// number of points; nullopt when it is none of those.
std::optional<double> DatabaseLength(std::string_view text);

// The form names are compared in: lower case, every run of blanks, hyphens and underscores one
// blank ("Avery 5196", "avery-5196" and "AVERY_5196" all read "avery 5196").
std::string ProductKey(std::string_view name);

// The product of that name, if the database holds it.
const DatabaseProduct* FindProduct(const StockDatabase& database, std::string_view name);

}  // namespace tvl::label
