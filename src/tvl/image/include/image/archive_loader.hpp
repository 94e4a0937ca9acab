// The archive module tvl-archive.so, loaded once per process on the first archive read.
#pragma once

#include <string>

#include "image/archive_module.hpp"

namespace tvl::image {

// The module's entry, or why it cannot be loaded, naming the file. Later calls, from any
// thread, get the same answer.
Result<const ArchiveModuleEntry*> ArchiveModule();

}  // namespace tvl::image
