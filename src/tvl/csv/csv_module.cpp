// The entry point of tvl-csv.so: libcsv's functions, the one symbol the module exports.
#include "csv/csv_module.hpp"

extern "C" {
// The loader looks the entry point up by this name (kCsvModuleSymbol).
// NOLINTNEXTLINE(readability-identifier-naming)
__attribute__((visibility("default"))) extern const tvl::csv::CsvModuleEntry tvl_csv_module;
const tvl::csv::CsvModuleEntry tvl_csv_module = {TAVELLO_VERSION, &csv_init,  &csv_fini,
                                                 &csv_free,       &csv_error, &csv_strerror,
                                                 &csv_parse,      &csv_write, &csv_set_space_func};
}
