// The sheets an earlier, longer run drew one file a sheet (SVG and PNG) and left beside an
// output, taken away.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/output_file.hpp"
#include "shared/failure.hpp"

namespace tvl::label {

// The files a run reads or writes; asked for only when there is an old sheet to take away.
using RunFiles = std::function<std::vector<platform::FileIdentity>()>;

// Takes away the sheets past the last of this run that an earlier, longer run left beside
// `path` ("name-N.ext" for N after `sheets`): they would pass for this run's output. Only a
// regular file that tvl drew and that is none of `run_files` goes; anything else of such a
// name stays as it is.
Status RemoveOldSheets(const std::string& path, std::size_t sheets, const RunFiles& run_files);

}  // namespace tvl::label
