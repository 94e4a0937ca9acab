// The entry point of tvl-stock.so; the module exports this one symbol and nothing else.
#include "label/stock_module.hpp"

extern "C" {
// The loader looks the entry point up by this name (kStockModuleSymbol).
// NOLINTNEXTLINE(readability-identifier-naming)
__attribute__((visibility("default"))) extern const tvl::label::StockModuleEntry tvl_stock_module;
const tvl::label::StockModuleEntry tvl_stock_module = {TAVELLO_VERSION,
                                                       &tvl::label::ReadStockDatabase};
}
