// Code loaded at run time from a shared module: for a part of a program whose libraries would
// cost every start of it time that most runs never need. A module once loaded stays loaded
// until the process ends, so whatever it hands out stays valid.
#pragma once

#include <string>

namespace platform {

struct LoadedModule {
    std::string path;
    void* handle = nullptr;  // null when the module could not be loaded
    std::string error;       // then why, naming the file
};

// Loads the module at `path` with every symbol bound at once, so that a missing library or
// symbol shows here and not halfway through its use; its symbols stay out of the global scope.
LoadedModule LoadModule(const std::string& path);

// The address of the symbol `name` in a loaded module; null, with `error` naming the symbol
// and the module, when it has none.
void* ModuleSymbol(const LoadedModule& module, const char* name, std::string& error);

}  // namespace platform
