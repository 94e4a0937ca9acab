// What the catalogue module tvl-csv.so offers tvl: libcsv's functions, which read catalogues and
// quote the report's fields. tvl loads the module when a batch or a catalogue first uses them,
// so that the other commands map no CSV library.
#pragma once

#include <csv.h>

#include <cstddef>

namespace tvl::csv {

inline constexpr const char* kCsvModuleFile = "tvl-csv.so";
inline constexpr const char* kCsvModuleSymbol = "tvl_csv_module";

struct CsvModuleEntry {
    const char* version;
    decltype(&csv_init) init;
    decltype(&csv_fini) fini;
    decltype(&csv_free) free;
    decltype(&csv_error) error;
    decltype(&csv_strerror) strerror;
    decltype(&csv_parse) parse;
    decltype(&csv_write) write;
    decltype(&csv_set_space_func) set_space_func;
};

}  // namespace tvl::csv
