// How a run of tavello ended, read from the work files it left: shared by the runner, which
// runs the real program in the terminal, and the batch, which runs it a row at a time.
#pragma once

#include <string>

#include "dos/held_disk.hpp"
#include "platform/work_folder.hpp"
#include "shared/failure.hpp"

namespace tvl {

// The work file `name` of `folder`, matched in any case as DOS names are; "" when none.
std::string FindWorkFile(const std::string& folder, const std::string& name);

// Removes TEMPFILE.ZQW and NAMEDISK.ZQW (in any case) that an earlier diskette left, so that
// they are never taken for this diskette's when tavello ends before writing its own.
Status RemoveOldLabelFiles(const std::string& folder);
Status RemoveOldLabelFiles(platform::WorkFolder& folder);

// Done when NAMEDISK.ZQW in `folder` holds a record; else a kTavello failure whose message
// says, from the files tavello left, how its run ended.
Status LabelRecordLeft(const std::string& folder);
// The same of the work files a row holds in memory.
Status LabelRecordLeft(const dos::HeldDisk& disk);

}  // namespace tvl
