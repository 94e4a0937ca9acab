/*
 * Loads the archive module once per process, on the first call, and hands out its entry point; a
 * failed load stays in the static result, so later calls return the same error.
 */
#include "directory/archive_loader.hpp"

#include <mutex>

#include "shared/suite_module.hpp"

namespace tvl {

Result<const ArchiveModuleEntry*> ArchiveModule() {
    static std::once_flag once;
    static SuiteModuleLoad load;
    std::call_once(once, [] {
        const std::vector<std::string> places =
            OwnSuiteModulePlaces(kArchiveModuleFile, load.error);
        if (!places.empty())
            load = LoadSuiteModule(places, kArchiveModuleFile, kArchiveModuleSymbol);
    });
    if (load.entry == nullptr) return Failure{FailureKind::kUnreadable, load.error};
    return static_cast<const ArchiveModuleEntry*>(load.entry);
}

}  // namespace tvl
