// The JSON report of `tvl batch` read back as a stream of diskettes: each one's image and tree
// (its `entries`, or its root `file_names` in a report that has no tree), handed over as it is
// read and then let go, so that a report of any length costs only its own bytes.
#pragma once

#include <functional>
#include <string>

#include "index/diskette.hpp"
#include "shared/failure.hpp"

namespace tvl::index {

// Reads the report at `path` and calls `each` for every diskette in order. A file that is not
// there (kMissing), cannot be read (kUnreadable) or is no report (kBadContent) fails with the
// reason. A file cut short is refused before any diskette; one holding a value of the wrong
// type, once the diskettes before it have been handed over.
Status ReadReport(const std::string& path, const std::function<void(const Diskette&)>& each);

}  // namespace tvl::index
