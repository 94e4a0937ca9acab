// The directory stage of the suite: reads a diskette's root directory and figures and leaves
// DISKLTR.ZQW, TEMPLIB.ZQW and TEMPSTAT.ZQW for tavello. `tvl dir` is a thin command line
// over these functions; the runner and the batch call them directly.
//
//   tvl::image::DirOptions options;
//   options.source = "games.img";
//   tvl::Result<tvl::image::DirListing> read = tvl::directory::ReadDiskette(options);
//   if (!read) { report read.message(); }
//   tvl::Status written = tvl::directory::WriteWorkFilesToFolder("work/row7", "A:", *read);
//   if (!written) { report written.message(); }
//   // read->stats.FreeBytes(), TotalBytes(), read->names.size() ...
//
// Every function here is safe to call from several threads at once on different sources
// and folders: none keeps state, none writes to standard output or error.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "directory/work_files.hpp"
#include "image/listing.hpp"
#include "platform/output_file.hpp"
#include "platform/work_folder.hpp"
#include "shared/failure.hpp"
#include "shared/outputs.hpp"

namespace tvl::directory {

// Reads the source: never writes to it, never reads more of an image than its boot sector,
// FAT and root directory, and never blocks on a pipe or a terminal.
// On failure the message says why, without the source's name: "not a FAT diskette image
// (bytes per sector 3)", "a named pipe, not a diskette image or drive"; the kind is kMissing,
// kUnreadable, kNotADiskette, kOtherFormat or kNotFat.
Result<image::DirListing> ReadDiskette(const image::DirOptions& options);

// The source as an input of an output check (image::SourceInput): "the diskette", or "the
// archive holding the diskette" for a member, known by the file it is read from.
RolePath DisketteInput(const std::string& source);

// Writes the three work files into `folder`, each replacing the old one whole. The old
// TEMPLIB.ZQW is removed first and the new one written last, so a failure midway leaves no
// set that tavello would take for this diskette's; a folder or a write-protected file in the
// way of any of the three is found before the first is written. `drive` goes into
// DISKLTR.ZQW as given.
Status WriteWorkFilesToFolder(const std::string& folder, std::string_view drive,
                              const image::DirListing& listing);
// The same in a folder the caller holds for the stage: one the caller has just made is known
// empty and is not listed.
Status WriteWorkFilesToFolder(platform::WorkFolder& folder, std::string_view drive,
                              const image::DirListing& listing);

// The stage whole, as `tvl dir` and the runner run it: reads the source, shows each warning
// through `warn` after the source's name, and leaves the three work files in `folder`. The
// failure's message is the one to show, the source named where it was the reading that failed.
Result<image::DirListing> ReadIntoWorkFiles(const image::DirOptions& options,
                                            const std::string& folder, std::string_view drive,
                                            const std::function<void(const std::string&)>& warn);

// The one line `tvl dir` prints: "games.img: FAT12 1.44M diskette, 23 names, 1213952 of
// 1457664 bytes free". The source as the caller names it, made safe for the terminal as every
// name in it is (ShownText).
std::string SummaryLine(std::string_view source, const image::DirListing& listing);

// "A:" from "a", "A:", "b:"; empty when the text is not one drive letter with or without
// its colon.
std::string NormalizeDrive(std::string_view text);

}  // namespace tvl::directory
