// What the directory stage reads of a diskette, from whichever source its bytes come: the
// volume's figures and root directory as tavello's work files need them, and where the bytes
// came from (a container, an archive's member) with their checksums when asked for.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fat/fat_volume.hpp"
#include "fat/image_reader.hpp"
#include "image/checksums.hpp"
#include "image/diskette_bytes.hpp"
#include "shared/failure.hpp"

namespace tvl::image {

// The four numbers of TEMPSTAT.ZQW.
struct DiskStats {
    std::uint32_t sectors_per_unit = 0;
    std::uint32_t bytes_per_sector = 0;
    std::uint64_t free_units = 0;
    std::uint64_t total_units = 0;

    std::uint64_t UnitBytes() const { return std::uint64_t{sectors_per_unit} * bytes_per_sector; }
    std::uint64_t FreeBytes() const { return free_units * UnitBytes(); }
    std::uint64_t TotalBytes() const { return total_units * UnitBytes(); }
};

struct DirOptions {
    // A FAT12/FAT16 image file (raw, ImageDisk, TeleDisk or CopyQM, bare or compressed), an
    // archive holding one, a member of an archive named through it ("set.zip/DISK01.IMA"), a
    // block device holding a diskette, or the folder where a diskette is mounted.
    std::string source;
    // List hidden and system files too.
    bool hidden = false;
    // Take the checksums of the image file's bytes (reads the whole of it).
    bool checksums = false;
    // Keep every byte of the diskette at hand in DirListing::whole (not for a mounted folder).
    bool whole = false;
    // The digests the checksums take, by the length of the bytes summed.
    DigestPlan digests{};
    // Take an image that holds no FAT volume (a booter, a copy-protected or non-DOS diskette)
    // by its bytes alone, for its checksums, when it is a diskette's length or a sector
    // container: its listing then names no volume and no files.
    bool any_diskette = false;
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
    std::vector<fat::RootEntry> entries;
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
    // When asked for: the diskette's every byte, the image the listing was read from.
    std::shared_ptr<DisketteBytes> whole;
    // When asked for and the image is an ImageDisk, TeleDisk or CopyQM file: the raw diskette
    // its sectors decode to, summed as a raw image of it would be; else empty.
    ImageSums sector_sums;
    // Things worth telling that did not stop the stage: more than 300 names, a name with
    // bytes that no work-file item can hold. Each is one line without a trailing newline.
    std::vector<std::string> warnings;
};

// The listing of a FAT volume whose bytes are already open (a file, a decoded container, an
// archive's member, bytes in memory for the tests and the fuzzer); hidden and system files
// only with `hidden`.
Result<DirListing> ReadDisketteImage(fat::ImageReader& image, bool hidden);

}  // namespace tvl::image
