// The suite's own modules (tvl-archive.so, ...): found beside the executable (the build
// folder) or where they are installed, in the suite's folder under the library folder, and
// refused unless they belong to this very version, since both sides share C++ types.
#pragma once

#include <string>
#include <vector>

#include "shared/failure.hpp"

namespace tvl {

// The files looked for, in order, for the module `file` of an executable in
// `executable_folder`.
std::vector<std::string> SuiteModulePlaces(const std::string& executable_folder,
                                           const std::string& file);

// Loads the first of `places` that exists and finds `symbol` in it: the module's entry object,
// whose first member is its version. A file that is there but does not load, or is not of this
// version, fails and later places are not tried; every failure names the file.
Result<const void*> LoadSuiteModule(const std::vector<std::string>& places, const char* file,
                                    const char* symbol);

// The same for the running executable, whose folder the system tells.
Result<const void*> LoadOwnSuiteModule(const char* file, const char* symbol);

// The entry of the module `file` of the running executable, loaded on the first call; later
// calls, from any thread, get the same answer. Each module has an entry type of its own, so the
// one load of each lives in its instantiation.
template <class Entry>
Result<const Entry*> SuiteModule(const char* file, const char* symbol) {
    static const Result<const void*> kLoad = LoadOwnSuiteModule(file, symbol);
    if (!kLoad) return kLoad.failure();
    return static_cast<const Entry*>(*kLoad);
}

}  // namespace tvl
