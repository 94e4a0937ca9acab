/*
 * Reads a diskette from an image, an archive member, a block device or a mounted folder into one
 * DirListing, and writes that listing out as the three work files. ReadSource chooses the reader
 * by what the source is on the system, and ReadDiskette adds the warnings about names whichever
 * reader ran. ReadIntoWorkFiles joins the two halves, so a failed read leaves the work files
 * untouched. Errors travel back as Failure values, and the source's name is put before a reading
 * error only in ReadIntoWorkFiles.
 */
#include "directory/dir_stage.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "dos/cp437.hpp"
#include "dos/label_record.hpp"
#include "dos/work_files.hpp"
#include "fat/fat_volume.hpp"
#include "image/image_source.hpp"
#include "platform/image_file.hpp"
#include "platform/mounted_folder.hpp"
#include "platform/output_file.hpp"
#include "platform/posix_dos_disk.hpp"
#include "platform/signals.hpp"
#include "platform/work_folder.hpp"
#include "shared/shown_text.hpp"

namespace tvl::directory {

namespace {

// The most entries read from a mounted folder: a FAT16 root directory's limit.
constexpr std::size_t kMaxFolderEntries = 65535;

// Only warns: listing.names keeps its original bytes, and NameLine is called here to learn what
// the written line would look like.
void AddNameWarnings(image::DirListing& listing) {
    for (const std::string& name : listing.names) {
        bool changed = false;
        const std::string line = NameLine(name, changed);
        // The last two bytes of the line are its CR LF, which are left out of the message.
        if (changed)
            listing.warnings.push_back("the name \"" + dos::Cp437GlyphsToUtf8(name) +
                                       "\" holds bytes a work file cannot; written as " +
                                       dos::Cp437GlyphsToUtf8(line.substr(0, line.size() - 2)));
    }
    // Too many names is a warning and not a failure, so the work files are still written.
    if (listing.names.size() > dos::kMaxFileNames)
        listing.warnings.push_back(std::to_string(listing.names.size()) + " names, more than the " +
                                   std::to_string(dos::kMaxFileNames) +
                                   " tavello takes; all are written, and tavello will stop "
                                   "with error 9");
}

Result<image::DirListing> ReadFolder(const image::DirOptions& options) {
    std::string error;
    // False with an error means the check itself failed; false without one means an ordinary
    // folder, whose free and total figures would describe the wrong disk.
    if (!platform::IsMountPoint(options.source, error)) {
        if (!error.empty()) return Failure{FailureKind::kUnreadable, "cannot open: " + error};
        return Failure{FailureKind::kNotADiskette,
                       "a folder that is not a mount point; its figures would be those of the "
                       "disk it is on (give the folder where the diskette is mounted)"};
    }
    const platform::MountedFolder folder =
        platform::ReadMountedFolder(options.source, kMaxFolderEntries);
    if (!folder.error.empty())
        return Failure{FailureKind::kUnreadable, "cannot read: " + folder.error};

    image::DirListing listing;
    listing.format =
        folder.fat ? "mounted FAT file system" : "mounted file system without DOS names";
    // The assumption goes into the format text, so it shows wherever the format is printed.
    if (!folder.sector_size_known) listing.format += " (512 bytes per sector taken)";
    for (const platform::FolderEntry& entry : folder.entries) {
        if ((entry.hidden || entry.system) && !options.hidden) continue;
        // The short name is preferred because it is the DOS one; without it the long name is
        // taken, and its letters keep their case.
        const std::string& shown = entry.short_name.empty() ? entry.name : entry.short_name;
        bool lacking = false;
        std::string name = dos::Utf8ToCp437(shown, lacking);
        if (lacking)
            listing.warnings.push_back(
                "the name \"" + ShownText(shown) +
                "\" holds characters the PC character set lacks; written as " +
                dos::Cp437GlyphsToUtf8(name));
        // Short names are stored in capitals; the system may show them in small letters.
        if (!entry.short_name.empty()) name = dos::DosName(name);
        listing.names.push_back(std::move(name));
    }
    if (folder.cut)
        listing.warnings.push_back("more than " + std::to_string(kMaxFolderEntries) +
                                   " entries; the rest are left out");

    image::DiskStats& stats = listing.stats;
    const std::uint64_t sector = folder.sector_size;
    // A block of 1024 bytes with 512-byte sectors becomes 2 sectors per unit. A block that is no
    // whole multiple of the sector is treated as one sector of its own size. Either way the
    // product equals the block size, so byte counts worked out from the block counts stay right.
    if (folder.block_size >= sector && folder.block_size % sector == 0) {
        stats.bytes_per_sector = static_cast<std::uint32_t>(sector);
        stats.sectors_per_unit = static_cast<std::uint32_t>(folder.block_size / sector);
    } else {
        stats.bytes_per_sector = static_cast<std::uint32_t>(folder.block_size);
        stats.sectors_per_unit = 1;
    }
    stats.free_units = folder.free_blocks;
    stats.total_units = folder.total_blocks;
    return listing;
}

Result<image::DirListing> ReadSource(const image::DirOptions& options) {
    const platform::SourceInspection inspection = platform::InspectSource(options.source);
    // A path such as set.zip/DISK01.IMA does not exist for the system, because set.zip is a file
    // and not a folder. So the split into archive and member is tried only after the lookup fails,
    // and a real file of that path wins. If the split fails too, the switch reports the first
    // error.
    if (inspection.kind == platform::SourceKind::kMissing ||
        inspection.kind == platform::SourceKind::kUnreadable) {
        std::string archive, member;
        if (image::SplitMemberPath(options.source, archive, member))
            return image::ReadArchiveSource(archive, member, options);
    }
    // Pipes, sockets and character devices are refused here, before ReadImageFile is called; only
    // regular files and block devices break out to it.
    switch (inspection.kind) {
        case platform::SourceKind::kMissing:
            return Failure{FailureKind::kMissing, "no such file or folder"};
        case platform::SourceKind::kUnreadable:
            return Failure{FailureKind::kUnreadable,
                           "cannot open: " + image::LowerFirst(inspection.error)};
        case platform::SourceKind::kFifo:
            return Failure{FailureKind::kNotADiskette,
                           "a named pipe, not a diskette image or drive"};
        case platform::SourceKind::kCharDevice:
            return Failure{FailureKind::kNotADiskette,
                           "a character device, not a diskette image or a block device"};
        case platform::SourceKind::kSocket:
            return Failure{FailureKind::kNotADiskette, "a socket, not a diskette image or drive"};
        case platform::SourceKind::kFolder: return ReadFolder(options);
        case platform::SourceKind::kRegularFile:
        case platform::SourceKind::kBlockDevice: break;
    }
    return image::ReadImageFile(options.source, options);
}

}  // namespace

Result<image::DirListing> ReadDiskette(const image::DirOptions& options) {
    Result<image::DirListing> read = ReadSource(options);
    if (read) AddNameWarnings(*read);
    return read;
}

RolePath DisketteInput(const std::string& source) {
    return image::SourceInput(source, "the diskette");
}

// Opens its own WorkFolder for this one call; the overload below does the work.
Status WriteWorkFilesToFolder(const std::string& folder, std::string_view drive,
                              const image::DirListing& listing) {
    platform::WorkFolder work(folder);
    return WriteWorkFilesToFolder(work, drive, listing);
}

Status WriteWorkFilesToFolder(platform::WorkFolder& folder, std::string_view drive,
                              const image::DirListing& listing) {
    const std::string& path = folder.path();
    const auto reason = [](int error) {
        return image::LowerFirst(std::error_code(error, std::generic_category()).message());
    };
    if (folder.Open() != 0) {
        // Opening failed, so this lookup only chooses between the two messages.
        std::error_code ec;
        if (std::filesystem::exists(path, ec))
            return Failure{FailureKind::kCannotWrite, path + ": not a folder"};
        return Failure{FailureKind::kMissing, path + ": no such folder"};
    }
    // A folder that cannot be listed is an error here, not a folder without the files.
    if (const int error = folder.List(); error != 0)
        return Failure{FailureKind::kCannotWrite,
                       path + "/TEMPLIB.ZQW: cannot replace it: " + reason(error)};
    // The three files are made one after another on this thread: the signals that remove a
    // half-written one are held off once for them all.
    const platform::RemovalSignalsBlocked blocked;
    // This comes before the checks below, so a run they refuse has still removed the old name
    // list. Find can give several entries, and each one that is not a folder is removed.
    for (const platform::DosEntry& entry : folder.Find(dos::kNameListFile)) {
        if (entry.folder) continue;  // reported below
        if (const int error = folder.Remove(entry.name); error != 0)
            return Failure{FailureKind::kCannotWrite,
                           path + "/TEMPLIB.ZQW: cannot replace it: " + reason(error)};
    }
    // Every file that would refuse its new content is found before any is written.
    for (const std::string_view name : {dos::kDriveFile, dos::kDiskStatsFile, dos::kNameListFile}) {
        // The name list is looked up again although its files are gone, since a folder of that
        // name was passed over above and is refused here.
        for (const platform::DosEntry& entry : folder.Find(name)) {
            const std::string entry_path = (std::filesystem::path(path) / entry.name).string();
            if (entry.folder)
                return Failure{
                    FailureKind::kCannotWrite,
                    entry_path + ": cannot write it: a folder of that name is in the way"};
            if (entry.file && !folder.MayReplace(*entry.file))
                return Failure{FailureKind::kCannotWrite,
                               entry_path + ": cannot write it: " +
                                   DosErrorWords(dos::dos_error::kWriteProtected)};
        }
    }
    platform::PosixDosDisk disk(folder);
    // Each file is known whole before it is written: it goes to the system in one write.
    disk.HoldRecordsUntilClose();
    // The outcome names the file that failed, so the message can point to it; files written before
    // it are not taken back.
    const WriteOutcome outcome = WriteWorkFiles(disk, drive, listing.names, listing.stats);
    if (outcome.dos_error != 0)
        return Failure{
            FailureKind::kCannotWrite,
            path + "/" + outcome.file + ": cannot write it: " + DosErrorWords(outcome.dos_error)};
    return Done();
}

Result<image::DirListing> ReadIntoWorkFiles(const image::DirOptions& options,
                                            const std::string& folder, std::string_view drive,
                                            const std::function<void(const std::string&)>& warn) {
    Result<image::DirListing> read = ReadDiskette(options);
    // The kind is kept, so a caller can still tell a missing source from one that is not a
    // diskette.
    if (!read) return Failure{read.kind(), options.source + ": " + read.message()};
    // Warnings are shown before the writing starts, so they appear even when it fails.
    for (const std::string& warning : read->warnings) warn(options.source + ": " + warning);
    // These messages already begin with the path in the work folder, so the source's name is not
    // added.
    if (Status written = WriteWorkFilesToFolder(folder, drive, *read); !written)
        return written.failure();
    return read;
}

std::string SummaryLine(std::string_view source, const image::DirListing& listing) {
    std::string line = ShownText(source);
    line += ": " + listing.format;
    if (!listing.volume_label.empty())
        line += " \"" + dos::Cp437GlyphsToUtf8(listing.volume_label) + "\"";
    if (!listing.origin.empty()) line += " (" + ShownText(listing.origin) + ")";
    // Counts the names that go into the work file, so hidden entries left out of a mounted
    // folder's listing are not included.
    const std::size_t n = listing.names.size();
    line += ", " + std::to_string(n) + (n == 1 ? " name, " : " names, ");
    line += std::to_string(listing.stats.FreeBytes()) + " of " +
            std::to_string(listing.stats.TotalBytes()) + " bytes free";
    return line;
}

// With "b:" the letter passes, DosName makes it B and the result is "B:". An empty text, "AB" and
// "A:\" all give an empty string, which RunDir takes as a refusal.
std::string NormalizeDrive(std::string_view text) {
    if (text.empty() || text.size() > 2) return {};
    const char letter = text[0];
    const bool is_letter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
    // The second character is looked at only when the size is 2, so a lone letter is never read
    // past its end.
    if (!is_letter || (text.size() == 2 && text[1] != ':')) return {};
    return dos::DosName(std::string(1, letter)) + ":";
}

}  // namespace tvl::directory
