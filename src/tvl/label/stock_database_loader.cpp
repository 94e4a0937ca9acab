// The ReadStockDatabase of the tvl executable: the database is read by tvl-stock.so, loaded with
// expat on the first look-up. Every other program links stock_database_read.cpp itself.
#include <mutex>
#include <stdexcept>

#include "label/stock_database.hpp"
#include "label/stock_module.hpp"
#include "shared/suite_module.hpp"

namespace tvl {

StockDatabase ReadStockDatabase(const std::string& folder) {
    static std::once_flag once;
    static SuiteModuleLoad load;
    std::call_once(once, [] {
        const std::vector<std::string> places = OwnSuiteModulePlaces(kStockModuleFile, load.error);
        if (!places.empty()) load = LoadSuiteModule(places, kStockModuleFile, kStockModuleSymbol);
    });
    // A tvl without its module cannot read the database, and says which file it is missing.
    if (load.entry == nullptr)
        throw std::runtime_error("cannot read the label products: " + load.error);
    return static_cast<const StockModuleEntry*>(load.entry)->read(folder);
}

}  // namespace tvl
