/*
 * Gives callers the draw module's table of functions, searched for in given places or through the
 * shared helper; load failures are passed on.
 */
#include "label/label_draw_loader.hpp"

#include "shared/suite_module.hpp"

namespace tvl::label {

std::vector<std::string> DrawModulePlaces(const std::string& executable_folder) {
    return SuiteModulePlaces(executable_folder, kDrawModuleFile);
}

Result<const DrawModuleEntry*> LoadDrawModule(const std::vector<std::string>& places) {
    const Result<const void*> load = LoadSuiteModule(places, kDrawModuleFile, kDrawModuleSymbol);
    if (!load) return load.failure();
    // The cast relies on the symbol naming a DrawModuleEntry object.
    return static_cast<const DrawModuleEntry*>(*load);
}

Result<const DrawModuleEntry*> DrawModule() {
    return SuiteModule<DrawModuleEntry>(kDrawModuleFile, kDrawModuleSymbol);
}

}  // namespace tvl::label
