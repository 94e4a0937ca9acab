// What the archive module tvl-archive.so offers the directory stage: archives read as streams
// of members. libarchive and the compression libraries behind it load only with the module,
// when an archive is first read, so that a raw image is read as fast as ever.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "shared/failure.hpp"

namespace tvl::image {

inline constexpr const char* kArchiveModuleFile = "tvl-archive.so";
inline constexpr const char* kArchiveModuleSymbol = "tvl_archive_module";

struct ArchiveMember {
    std::string name;      // the path stored in the archive, never used on the file system
    bool regular = false;  // a file, not a folder, a link or a device
    std::optional<std::uint64_t> size;  // as the archive declares it, when it does
    bool encrypted = false;
};

// One archive, read from its first member to its last, each member's bytes once.
class ArchiveReader {
  public:
    virtual ~ArchiveReader() = default;
    // The next member, none at the end of the archive, or why it cannot be read (a truncated
    // or damaged archive).
    virtual Result<std::optional<ArchiveMember>> Next() = 0;
    // The current member's bytes, 0 at its end, or why they cannot be read (an unsupported
    // compression method, a wrong password, a truncated member).
    virtual Result<std::size_t> Read(std::span<std::uint8_t> out) = 0;
    // What the archive is, once its first member was read: "zip", "7z", "rar", "tar",
    // "tar.gz", or the compression of a bare compressed image: "gz", "xz", "bz2", "zst".
    virtual std::string Kind() const = 0;
    // True for a bare compressed file, whose one member is the file itself.
    virtual bool Bare() const = 0;
    // Reads on to the end of an archive compressed as a whole, passing over the members left,
    // so that the compression's checks, which cover every member at once (gzip's trailer,
    // bzip2's last block), are made; fails when one does not hold. Other archives check each
    // member as it is read, and this reads nothing.
    virtual Status Finish() = 0;
};

struct ArchiveModuleEntry {
    const char* version;
    // Opens the archive at `path`, or says why it cannot be opened. Passing over members,
    // where that decompresses them, takes at most `pass_over_budget` bytes in all; a member
    // that declares more than is left refuses the rest of the archive.
    Result<std::unique_ptr<ArchiveReader>> (*open)(const std::string& path,
                                                   std::uint64_t pass_over_budget);
};

}  // namespace tvl::image
