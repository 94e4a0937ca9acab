// The suite's own modules (tvl-archive.so, ...): found beside the executable (the build
// folder) or where they are installed, in the suite's folder under the library folder, and
// refused unless they belong to this very version, since both sides share C++ types.
#pragma once

#include <string>
#include <vector>

namespace tvl {

// The files looked for, in order, for the module `file` of an executable in
// `executable_folder`.
std::vector<std::string> SuiteModulePlaces(const std::string& executable_folder,
                                           const std::string& file);

struct SuiteModuleLoad {
    const void* entry = nullptr;  // the module's entry object, whose first member is its version
    std::string error;            // when there is no entry: why, naming the file
};

// Loads the first of `places` that exists and finds `symbol` in it; a file that is there but
// does not load, or is not of this version, is an error and later places are not tried.
SuiteModuleLoad LoadSuiteModule(const std::vector<std::string>& places, const char* file,
                                const char* symbol);

// The places of `file` for the running executable; empty with `error` set when the system
// does not say where the executable is.
std::vector<std::string> OwnSuiteModulePlaces(const std::string& file, std::string& error);

}  // namespace tvl
