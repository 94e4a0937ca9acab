/*
 * Lists the places where a module of the suite may lie, loads the first one that exists and checks
 * that it carries this program's version. OwnSuiteModulePlaces makes the list from the running
 * program's folder, and LoadSuiteModule tries a list in order. Failures come back as text in an
 * error string.
 */
#include "shared/suite_module.hpp"

#include <filesystem>
#include <string_view>

#include "platform/child_process.hpp"
#include "platform/module.hpp"

namespace tvl {

std::vector<std::string> SuiteModulePlaces(const std::string& executable_folder,
                                           const std::string& file) {
    const std::filesystem::path folder(executable_folder);
    return {(folder / file).string(),
            (folder / TVL_MODULES_FROM_BIN / file).lexically_normal().string()};
}

SuiteModuleLoad LoadSuiteModule(const std::vector<std::string>& places, const char* file,
                                const char* symbol) {
    SuiteModuleLoad load;
    for (const std::string& place : places) {
        std::error_code ec;
        // Only a place where no file is seen moves the search on; a file that fails to load, lacks
        // the symbol or has another version ends it with that error.
        if (!std::filesystem::exists(place, ec)) continue;
        const platform::LoadedModule module = platform::LoadModule(place);
        if (!module.handle) {
            load.error = module.error;
            return load;
        }
        const void* entry = platform::ModuleSymbol(module, symbol, load.error);
        if (entry == nullptr) return load;
        // The symbol must name an object that begins with a pointer to its version text.
        const char* version = *static_cast<const char* const*>(entry);
        if (version == nullptr || std::string_view(version) != TAVELLO_VERSION) {
            load.error = place + " belongs to tvl " + (version != nullptr ? version : "(unknown)") +
                         ", not to this tvl " + TAVELLO_VERSION;
            return load;
        }
        load.entry = entry;
        return load;
    }
    load.error = std::string(file) + " is not";
    // Two places give "x is not in A nor in B", naming the folders and not the files.
    for (std::size_t i = 0; i < places.size(); ++i)
        load.error += std::string(i == 0 ? " in " : " nor in ") +
                      std::filesystem::path(places[i]).parent_path().string();
    return load;
}

std::vector<std::string> OwnSuiteModulePlaces(const std::string& file, std::string& error) {
    const std::string executable = platform::OwnExecutablePath();
    if (executable.empty()) {
        error = "the folder of the running program cannot be told (no /proc/self/exe)";
        return {};
    }
    return SuiteModulePlaces(std::filesystem::path(executable).parent_path().string(), file);
}

}  // namespace tvl
