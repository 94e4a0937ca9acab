// How a run of tavello ended, read from the work files it left: shared by the runner, which
// runs the real program in the terminal, and the batch, which runs it a row at a time.
#pragma once

#include <string>

namespace tvl {

// The work file `name` of `folder`, matched in any case as DOS names are; "" when none.
std::string FindWorkFile(const std::string& folder, const std::string& name);

// Removes TEMPFILE.ZQW and NAMEDISK.ZQW (in any case) that an earlier diskette left, so that
// they are never taken for this diskette's when tavello ends before writing its own. "" or
// what could not be removed.
std::string RemoveOldLabelFiles(const std::string& folder);

// What tavello's files in `folder` say about a run that left no label record; one line.
// Empty when NAMEDISK.ZQW holds a record.
std::string NoLabelReason(const std::string& folder);

}  // namespace tvl
