// Where a diskette image comes from: a file holding raw sectors, an ImageDisk, TeleDisk or
// CopyQM image decoded to them, or a member of an archive or a compressed file read as a
// stream. What a file is comes from its content, never from its name.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "image/listing.hpp"
#include "platform/output_file.hpp"
#include "shared/outputs.hpp"

namespace tvl::image {

// "No such file" -> "no such file", for a reason that follows a colon.
std::string LowerFirst(std::string text);

// "set.zip/dos/DISK01.IMA" -> "set.zip" and "dos/DISK01.IMA": the first leading part of the
// path that is a regular file, and the rest. False when no leading part is one.
bool SplitMemberPath(const std::string& path, std::string& archive, std::string& member);

// The file a source's bytes are read from: the file of its own name, or for a member of an
// archive ("set.zip/two.img", where no file has that path) the archive that holds it. An
// output replaces neither.
struct SourceFile {
    platform::FileIdentity file;
    bool member = false;  // `file` is the archive holding the source
};
SourceFile IdentifySource(const std::string& source);

// The source as an input of an output check, known by the file it is read from: named `what`
// ("the diskette", "the image"), or "the archive holding " `what` for a member.
RolePath SourceInput(const std::string& source, const std::string& what);

// A regular file or a block device: a raw image, a sector container, or an archive (which is
// then read as ReadArchiveSource reads it named alone).
Result<DirListing> ReadImageFile(const std::string& path, const DirOptions& options);

// The member `member` of the archive at `archive`; with `member` empty, the one diskette image
// it holds (more than one is an error that names them).
Result<DirListing> ReadArchiveSource(const std::string& archive, const std::string& member,
                                     const DirOptions& options);

// Whether the file's content is that of an archive or a compressed file.
bool IsArchiveFile(const std::string& path);

// Every member of an archive, for the catalogue: each image read to its root directory only
// (the batch reads it whole).
struct ArchiveEntry {
    std::string member;
    bool image = false;  // a diskette image; `read` is what it gave
    Result<DirListing> read = Failure{FailureKind::kNotFat, "not read"};
    std::string skipped;  // when not an image: why ("no FAT boot sector", ...)
};
struct ArchiveContents {
    std::string kind;   // "zip", "7z", "gz", ...
    bool bare = false;  // a bare compressed file: its one member is the file itself
    std::string error;  // the archive could not be read to its end (the members before it were)
};
// Each member is handed to `each` as it is read, with what the archive is known to be so far,
// and nothing of it is kept: an archive of any number of members costs the same memory.
ArchiveContents ReadArchiveContents(
    const std::string& archive, const DirOptions& options,
    const std::function<void(const ArchiveContents& contents, ArchiveEntry entry)>& each);

}  // namespace tvl::image
