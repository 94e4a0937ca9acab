#include "label/label_draw_loader.hpp"

#include <filesystem>
#include <mutex>
#include <string_view>

#include "platform/child_process.hpp"
#include "platform/module.hpp"

namespace tvl {

std::vector<std::string> DrawModulePlaces(const std::string& executable_folder) {
    const std::filesystem::path folder(executable_folder);
    return {(folder / kDrawModuleFile).string(),
            (folder / TVL_DRAW_MODULE_FROM_BIN / kDrawModuleFile).lexically_normal().string()};
}

DrawModuleLoad LoadDrawModule(const std::vector<std::string>& places) {
    DrawModuleLoad load;
    for (const std::string& place : places) {
        std::error_code ec;
        if (!std::filesystem::exists(place, ec)) continue;
        const platform::LoadedModule module = platform::LoadModule(place);
        if (!module.handle) {
            load.error = module.error;
            return load;
        }
        const auto* entry = static_cast<const DrawModuleEntry*>(
            platform::ModuleSymbol(module, kDrawModuleSymbol, load.error));
        if (entry == nullptr) return load;
        if (entry->version == nullptr || std::string_view(entry->version) != TAVELLO_VERSION) {
            load.error = place + " belongs to tvl " +
                         (entry->version != nullptr ? entry->version : "(unknown)") +
                         ", not to this tvl " + TAVELLO_VERSION;
            return load;
        }
        load.entry = entry;
        return load;
    }
    load.error = std::string(kDrawModuleFile) + " is not";
    for (std::size_t i = 0; i < places.size(); ++i)
        load.error += std::string(i == 0 ? " in " : " nor in ") +
                      std::filesystem::path(places[i]).parent_path().string();
    return load;
}

const DrawModuleLoad& DrawModule() {
    static std::once_flag once;
    static DrawModuleLoad load;
    std::call_once(once, [] {
        const std::string executable = platform::OwnExecutablePath();
        if (executable.empty()) {
            load.error = "the folder of the running program cannot be told (no /proc/self/exe)";
            return;
        }
        load = LoadDrawModule(
            DrawModulePlaces(std::filesystem::path(executable).parent_path().string()));
    });
    return load;
}

}  // namespace tvl
