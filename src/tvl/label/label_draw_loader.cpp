/*
 * Finds and loads the drawing module once per process: suite helpers supply the places and the raw
 * symbol, and the first DrawModule call keeps the outcome, failure included, for later callers.
 */
#include "label/label_draw_loader.hpp"

#include <mutex>

#include "shared/suite_module.hpp"

namespace tvl {

std::vector<std::string> DrawModulePlaces(const std::string& executable_folder) {
    return SuiteModulePlaces(executable_folder, kDrawModuleFile);
}

DrawModuleLoad LoadDrawModule(const std::vector<std::string>& places) {
    const SuiteModuleLoad load = LoadSuiteModule(places, kDrawModuleFile, kDrawModuleSymbol);
    return {static_cast<const DrawModuleEntry*>(load.entry), load.error};
}

const DrawModuleLoad& DrawModule() {
    static std::once_flag once;
    static DrawModuleLoad load;
    std::call_once(once, [] {
        // An empty list skips the load, so load.error stays as this call left it.
        const std::vector<std::string> places = OwnSuiteModulePlaces(kDrawModuleFile, load.error);
        if (!places.empty()) load = LoadDrawModule(places);
    });
    return load;
}

}  // namespace tvl
