// What the stock module tvl-stock.so offers the label stage: the reading of the label template
// database, whose XML it parses with expat. tvl loads it when a stock is first looked up there
// (a product name given to --stock, or --stock list), so that other runs map no XML parser.
#pragma once

#include <string>

#include "label/stock_database.hpp"

namespace tvl::label {

inline constexpr const char* kStockModuleFile = "tvl-stock.so";
inline constexpr const char* kStockModuleSymbol = "tvl_stock_module";

struct StockModuleEntry {
    const char* version;
    Result<StockDatabase> (*read)(const std::string& folder);
};

}  // namespace tvl::label
