/*
 * Fetches the archive module's entry by handing SuiteModule its file and symbol.
 */
#include "image/archive_loader.hpp"

#include "shared/suite_module.hpp"

namespace tvl::image {

Result<const ArchiveModuleEntry*> ArchiveModule() {
    return SuiteModule<ArchiveModuleEntry>(kArchiveModuleFile, kArchiveModuleSymbol);
}

}  // namespace tvl::image
