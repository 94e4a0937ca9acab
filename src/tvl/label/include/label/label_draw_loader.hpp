// Finding and loading the drawing module tvl-draw.so, once per process: beside the executable
// (the build folder, where tvl and the module are made side by side), else where it is
// installed, in the suite's own folder under the library folder.
#pragma once

#include <string>
#include <vector>

#include "label/label_draw_module.hpp"
#include "shared/failure.hpp"

namespace tvl::label {

// The files looked for, in order, for an executable in `executable_folder`.
std::vector<std::string> DrawModulePlaces(const std::string& executable_folder);

// Loads the first of `places` that exists; a file that is there but does not load, or is not
// the module of this version, fails and the later places are not tried.
Result<const DrawModuleEntry*> LoadDrawModule(const std::vector<std::string>& places);

// The module of the running executable, loaded on the first call; later calls, from any
// thread, get the same answer.
Result<const DrawModuleEntry*> DrawModule();

}  // namespace tvl::label
