// The ReadXmlDat of the tvl executable: XML DATs are read by tvl-dat.so, loaded with expat on
// the first one. Every other program links xml_reader.cpp itself.
#include "dat/dat_module.hpp"
#include "dat/dat_reader.hpp"
#include "shared/suite_module.hpp"

namespace tvl::dat {

Result<Dat> ReadXmlDat(DatStream& stream, const std::string& file) {
    const Result<const DatModuleEntry*> module =
        SuiteModule<DatModuleEntry>(kDatModuleFile, kDatModuleSymbol);
    if (!module) return Failure{module.kind(), "cannot read " + file + ": " + module.message()};
    return (*module)->read_xml(stream, file);
}

}  // namespace tvl::dat
