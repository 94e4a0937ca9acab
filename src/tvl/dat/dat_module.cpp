// The entry point of tvl-dat.so; the module exports this one symbol and nothing else.
#include "dat/dat_module.hpp"

#include "dat/dat_reader.hpp"

extern "C" {
// The loader looks the entry point up by this name (kDatModuleSymbol).
// NOLINTNEXTLINE(readability-identifier-naming)
__attribute__((visibility("default"))) extern const tvl::dat::DatModuleEntry tvl_dat_module;
const tvl::dat::DatModuleEntry tvl_dat_module = {TAVELLO_VERSION, &tvl::dat::ReadXmlDat};
}
