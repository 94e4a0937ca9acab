// The directory stage of the suite: reads a diskette's root directory and figures and leaves
// DISKLTR.ZQW, TEMPLIB.ZQW and TEMPSTAT.ZQW for tavello. `tvl dir` is a thin command line
// over these functions; the runner and the batch call them directly.
//
//   tvl::DirOptions options;
//   options.source = "games.img";
//   tvl::Result<tvl::DirListing> read = tvl::ReadDiskette(options);
//   if (!read) { report read.message(); }
//   tvl::Status written = tvl::WriteWorkFilesToFolder("work/row7", "A:", *read);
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

#include "directory/checksums.hpp"
#include "directory/fat_volume.hpp"
#include "directory/image_reader.hpp"
#include "directory/work_files.hpp"
#include "platform/output_file.hpp"
#include "platform/work_folder.hpp"
#include "shared/failure.hpp"
#include "shared/outputs.hpp"

namespace tvl {

struct DirOptions {
    // A FAT12/FAT16 image file (raw, ImageDisk, TeleDisk or CopyQM, bare or compressed), an
    // archive holding one, a member of an archive named through it ("set.zip/DISK01.IMA"), a
    // block device holding a diskette, or the folder where a diskette is mounted.
    std::string source;
    // List hidden and system files too.
    bool hidden = false;
    // Take the checksums of the image file's bytes (reads the whole of it).
    bool checksums = false;
};

struct DirListing {
    // What was read, for the summary: "FAT12 1.44M diskette", "mounted FAT file system".
    std::string format;
    std::string volume_label;        // PC character set; empty when there is none
    std::vector<std::string> names;  // as TEMPLIB.ZQW lists them: NAME.EXT in the PC
                                     // character set, in directory order
    DiskStats stats;                 // the four numbers of TEMPSTAT.ZQW
    // The root directory's entries behind `names`, with their sizes, dates and attributes
    // (empty for a mounted folder).
    std::vector<RootEntry> entries;
    // The report's format column: "FAT12 1.44M", "FAT12 360K IMD", "FAT12 720K in zip".
    std::string report_format;
    std::uint64_t volume_bytes = 0;  // the volume's size as its boot sector gives it
    std::string boot_label;          // the boot sector's volume label, PC characters, trimmed
    // Where the sectors came from when not straight from the file: "ImageDisk",
    // "DISK01.IMA in zip", "gz"; empty for a raw image.
    std::string origin;
    // The member read, when the source was an archive named alone.
    std::string member;
    ImageSums sums;  // when asked for: the image file's bytes as stored
    // Things worth telling that did not stop the stage: more than 300 names, a name with
    // bytes that no work-file item can hold. Each is one line without a trailing newline.
    std::vector<std::string> warnings;
};

// Reads the source: never writes to it, never reads more of an image than its boot sector,
// FAT and root directory, and never blocks on a pipe or a terminal.
// On failure the message says why, without the source's name: "not a FAT diskette image
// (bytes per sector 3)", "a named pipe, not a diskette image or drive"; the kind is kMissing,
// kUnreadable, kNotADiskette, kOtherFormat or kNotFat.
Result<DirListing> ReadDiskette(const DirOptions& options);

// The same for image bytes already open (tests and the fuzzer give bytes in memory).
Result<DirListing> ReadDisketteImage(ImageReader& image, bool hidden);

// The file ReadDiskette reads a source from: the file of its own name, or for a member of an
// archive ("set.zip/two.img") the archive that holds it. An output replaces neither.
struct SourceFile {
    platform::FileIdentity file;
    bool member = false;  // `file` is the archive holding the source
};
SourceFile IdentifySource(const std::string& source);

// The source as an input of an output check: "the diskette", or "the archive holding the
// diskette" for a member, known by the file it is read from.
RolePath DisketteInput(const std::string& source);

// Writes the three work files into `folder`, each replacing the old one whole. The old
// TEMPLIB.ZQW is removed first and the new one written last, so a failure midway leaves no
// set that tavello would take for this diskette's; a folder or a write-protected file in the
// way of any of the three is found before the first is written. `drive` goes into
// DISKLTR.ZQW as given.
Status WriteWorkFilesToFolder(const std::string& folder, std::string_view drive,
                              const DirListing& listing);
// The same in a folder the caller holds for the stage: one the caller has just made is known
// empty and is not listed.
Status WriteWorkFilesToFolder(platform::WorkFolder& folder, std::string_view drive,
                              const DirListing& listing);

// The stage whole, as `tvl dir` and the runner run it: reads the source, shows each warning
// through `warn` after the source's name, and leaves the three work files in `folder`. The
// failure's message is the one to show, the source named where it was the reading that failed.
Result<DirListing> ReadIntoWorkFiles(const DirOptions& options, const std::string& folder,
                                     std::string_view drive,
                                     const std::function<void(const std::string&)>& warn);

// The one line `tvl dir` prints: "games.img: FAT12 1.44M diskette, 23 names, 1213952 of
// 1457664 bytes free". The source as the caller names it, made safe for the terminal as every
// name in it is (ShownText).
std::string SummaryLine(std::string_view source, const DirListing& listing);

// The PC characters for a name the system gives in UTF-8; bytes that are not UTF-8 are
// taken to be PC characters already, characters the PC set lacks become '_' (and `lacking`
// is set).
std::string ToPcCharacters(std::string_view text, bool& lacking);

// "A:" from "a", "A:", "b:"; empty when the text is not one drive letter with or without
// its colon.
std::string NormalizeDrive(std::string_view text);

}  // namespace tvl
