#include "platform/module.hpp"

#include <dlfcn.h>

namespace platform {

LoadedModule LoadModule(const std::string& path) {
    LoadedModule module;
    module.path = path;
    module.handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module.handle == nullptr) {
        // dlerror's text names the file and the cause (a missing library, a file that is not
        // a module); it is cleared by the next call, so it is taken at once.
        const char* text = ::dlerror();
        module.error = text != nullptr ? text : path + ": cannot be loaded";
    }
    return module;
}

void* ModuleSymbol(const LoadedModule& module, const char* name, std::string& error) {
    if (module.handle == nullptr) {
        error = module.path + " is not loaded";
        return nullptr;
    }
    ::dlerror();
    void* address = ::dlsym(module.handle, name);
    if (address == nullptr) {
        ::dlerror();
        error = module.path + " has no " + name + ": it is not a module of this program";
    }
    return address;
}

}  // namespace platform
