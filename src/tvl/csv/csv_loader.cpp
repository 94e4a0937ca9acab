// libcsv's functions as the tvl executable has them: each calls the library through tvl-csv.so.
// The batch and the catalogue call libcsv as ever, once csv::Available has loaded the module;
// every program but tvl links the library itself. No linker defers a library's loading, hence
// these few lines.
#include <cstdio>
#include <cstdlib>

#include "csv/csv_library.hpp"
#include "csv/csv_module.hpp"
#include "shared/suite_module.hpp"

namespace {

tvl::Result<const tvl::csv::CsvModuleEntry*> Module() {
    return tvl::SuiteModule<tvl::csv::CsvModuleEntry>(tvl::csv::kCsvModuleFile,
                                                      tvl::csv::kCsvModuleSymbol);
}

// libcsv's functions have no way to fail but their own, so a missing module is told by
// csv::Available before the first of them; a call without it is a fault of tvl itself.
const tvl::csv::CsvModuleEntry& Csv() {
    const tvl::Result<const tvl::csv::CsvModuleEntry*> module = Module();
    if (!module) {
        std::fprintf(stderr, "tvl: libcsv called without its module: %s\n",
                     module.message().c_str());
        std::abort();
    }
    return **module;
}

}  // namespace

namespace tvl::csv {

Status Available() {
    const Result<const CsvModuleEntry*> module = Module();
    if (!module) return module.failure();
    return Done();
}

}  // namespace tvl::csv

extern "C" {

int csv_init(struct csv_parser* p, unsigned char options) { return Csv().init(p, options); }

int csv_fini(struct csv_parser* p, void (*cb1)(void*, size_t, void*), void (*cb2)(int, void*),
             void* data) {
    return Csv().fini(p, cb1, cb2, data);
}

void csv_free(struct csv_parser* p) { Csv().free(p); }

int csv_error(struct csv_parser* p) { return Csv().error(p); }

char* csv_strerror(int error) { return Csv().strerror(error); }

size_t csv_parse(struct csv_parser* p, const void* s, size_t len, void (*cb1)(void*, size_t, void*),
                 void (*cb2)(int, void*), void* data) {
    return Csv().parse(p, s, len, cb1, cb2, data);
}

size_t csv_write(void* dest, size_t dest_size, const void* src, size_t src_size) {
    return Csv().write(dest, dest_size, src, src_size);
}

void csv_set_space_func(struct csv_parser* p, int (*f)(unsigned char)) {
    Csv().set_space_func(p, f);
}

}  // extern "C"
