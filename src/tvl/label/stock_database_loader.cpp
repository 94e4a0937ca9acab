// The ReadStockDatabase of the tvl executable: the database is read by tvl-stock.so, loaded with
// expat on the first look-up. Every other program links stock_database_read.cpp itself.
#include "label/stock_database.hpp"
#include "label/stock_module.hpp"
#include "shared/suite_module.hpp"

namespace tvl::label {

Result<StockDatabase> ReadStockDatabase(const std::string& folder) {
    const Result<const StockModuleEntry*> module =
        SuiteModule<StockModuleEntry>(kStockModuleFile, kStockModuleSymbol);
    // A tvl without its module cannot read the database, and says which file it is missing.
    if (!module)
        return Failure{module.kind(), "cannot read the label products: " + module.message()};
    return (*module)->read(folder);
}

}  // namespace tvl::label
