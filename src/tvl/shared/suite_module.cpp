/*
 * Finds a module of the suite on disk, loads it and hands back its entry object once the version
 * matches. LoadOwnSuiteModule gets the executable's folder, SuiteModulePlaces turns it into
 * candidate paths, and LoadSuiteModule tries them in order. Failures all carry kNotInstalled.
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
    // The normalizing works on the text alone: were the macro ../lib/tvl, a program in /usr/bin
    // would look in /usr/lib/tvl.
    return {(folder / file).string(),
            (folder / TVL_MODULES_FROM_BIN / file).lexically_normal().string()};
}

Result<const void*> LoadSuiteModule(const std::vector<std::string>& places, const char* file,
                                    const char* symbol) {
    const auto not_installed = [](std::string message) {
        return Failure{FailureKind::kNotInstalled, std::move(message)};
    };
    for (const std::string& place : places) {
        std::error_code ec;
        // Only a place where no file is found leads on to the next; a place that cannot be
        // examined counts as such.
        if (!std::filesystem::exists(place, ec)) continue;
        const platform::LoadedModule module = platform::LoadModule(place);
        if (!module.handle) return not_installed(module.error);
        std::string error;
        const void* entry = platform::ModuleSymbol(module, symbol, error);
        if (entry == nullptr) return not_installed(error);
        // Nothing but the first member is read before the versions agree, as the layout of the
        // rest may differ between versions.
        const char* version = *static_cast<const char* const*>(entry);
        if (version == nullptr || std::string_view(version) != TAVELLO_VERSION)
            return not_installed(place + " belongs to tvl " +
                                 (version != nullptr ? version : "(unknown)") +
                                 ", not to this tvl " + TAVELLO_VERSION);
        return entry;
    }
    // Places /a/m.so and /b/m.so give "m.so is not in /a nor in /b".
    std::string error = std::string(file) + " is not";
    for (std::size_t i = 0; i < places.size(); ++i)
        error += std::string(i == 0 ? " in " : " nor in ") +
                 std::filesystem::path(places[i]).parent_path().string();
    return not_installed(std::move(error));
}

Result<const void*> LoadOwnSuiteModule(const char* file, const char* symbol) {
    const std::string executable = platform::OwnExecutablePath();
    if (executable.empty())
        return Failure{
            FailureKind::kNotInstalled,
            std::string("cannot find ") + file +
                ": the folder of the running program cannot be told (no /proc/self/exe)"};
    return LoadSuiteModule(
        SuiteModulePlaces(std::filesystem::path(executable).parent_path().string(), file), file,
        symbol);
}

}  // namespace tvl
