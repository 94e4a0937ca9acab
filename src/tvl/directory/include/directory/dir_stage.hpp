// The directory stage of the suite: reads a diskette's root directory and figures and leaves
// DISKLTR.ZQW, TEMPLIB.ZQW and TEMPSTAT.ZQW for tavello. `tvl dir` is a thin command line
// over these functions; the runner and the batch call them directly.
//
//   tvl::DirOptions options;
//   options.source = "games.img";
//   tvl::DirResult read = tvl::ReadDiskette(options);
//   if (!read.ok()) { report read.error; }
//   tvl::DirWrite written = tvl::WriteWorkFilesToFolder("work/row7", "A:", read.listing);
//   if (!written.ok()) { report written.error; }
//   // read.listing.stats.FreeBytes(), TotalBytes(), read.listing.names.size() ...
//
// Every function here is safe to call from several threads at once on different sources
// and folders: none keeps state, none writes to standard output or error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "directory/image_reader.hpp"
#include "directory/work_files.hpp"

namespace tvl {

struct DirOptions {
    // A FAT12/FAT16 image file, a block device holding a diskette, or the folder where a
    // diskette is mounted.
    std::string source;
    // List hidden and system files too.
    bool hidden = false;
};

// Why a source gave no listing, for callers that sort failures (the batch report).
enum class DirFailure {
    kNone,
    kSourceMissing,  // no such file or folder
    kUnreadable,     // it exists but cannot be opened or read (permission, symlink loop, I/O)
    kNotADiskette,   // a pipe, a character device, a socket, a folder that is no mount point
    kOtherFormat,    // an image format with headers of its own, or a compressed file
    kNotFat,         // "not a FAT diskette image (...)"
};

struct DirListing {
    // What was read, for the summary: "FAT12 1.44M diskette", "mounted FAT file system".
    std::string format;
    std::string volume_label;        // PC character set; empty when there is none
    std::vector<std::string> names;  // as TEMPLIB.ZQW lists them: NAME.EXT in the PC
                                     // character set, in directory order
    DiskStats stats;                 // the four numbers of TEMPSTAT.ZQW
    // Things worth telling that did not stop the stage: more than 300 names, a name with
    // bytes that no work-file item can hold. Each is one line without a trailing newline.
    std::vector<std::string> warnings;
};

struct DirResult {
    DirFailure failure = DirFailure::kNone;
    // Empty when the listing was read; else the reason, without the source's name:
    // "not a FAT diskette image (bytes per sector 3)", "a named pipe, not a diskette image".
    std::string error;
    DirListing listing;
    bool ok() const { return failure == DirFailure::kNone; }
};

// Reads the source: never writes to it, never reads more of an image than its boot sector,
// FAT and root directory, and never blocks on a pipe or a terminal.
DirResult ReadDiskette(const DirOptions& options);

// The same for image bytes already open (tests and the fuzzer give bytes in memory).
DirResult ReadDisketteImage(ImageReader& image, bool hidden);

struct DirWrite {
    std::string error;  // empty when all three files were written
    bool ok() const { return error.empty(); }
};

// Writes the three work files into `folder`, each replacing the old one whole. The old
// TEMPLIB.ZQW is removed first and the new one written last, so a failure midway leaves no
// set that tavello would take for this diskette's. `drive` goes into DISKLTR.ZQW as given.
DirWrite WriteWorkFilesToFolder(const std::string& folder, std::string_view drive,
                                const DirListing& listing);

// The one line `tvl dir` prints: "games.img: FAT12 1.44M diskette, 23 names, 1213952 of
// 1457664 bytes free". The source name is given as the caller wants it shown.
std::string SummaryLine(std::string_view source, const DirListing& listing);

// "A:" from "a", "A:", "b:"; empty when the text is not one drive letter with or without
// its colon.
std::string NormalizeDrive(std::string_view text);

}  // namespace tvl
