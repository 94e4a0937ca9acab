// What the module tvl-dat.so offers: the XML reader of DATs, which alone links expat, so that
// tvl loads expat only when it reads an XML DAT.
#pragma once

#include <string>

#include "dat/dat.hpp"

namespace tvl::dat {

inline constexpr const char* kDatModuleFile = "tvl-dat.so";
inline constexpr const char* kDatModuleSymbol = "tvl_dat_module";

struct DatModuleEntry {
    const char* version;
    Result<Dat> (*read_xml)(DatStream& stream, const std::string& file);
};

}  // namespace tvl::dat
