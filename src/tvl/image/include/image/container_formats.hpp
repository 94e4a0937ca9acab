// Disk image formats that wrap their sectors in headers of their own, and other files that
// are often taken for a diskette image, recognised by their signature.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/image_file.hpp"

namespace tvl::image {

enum class HeadKind {
    kNone,             // no signature: a raw sector image, or no image at all
    kSectorContainer,  // ImageDisk, TeleDisk, CopyQM: decoded to sectors, then read
    kArchive,          // an archive or a compressed file, read through the archive module
    kOtherFormat,      // a format the suite refuses by name (flux images, other systems')
};

enum class SectorContainer { kNone, kImageDisk, kTeleDisk, kCopyQm };

// The name of the format whose signature the image begins with ("an ImageDisk (IMD)
// image", "a gzip-compressed file"), or empty when it has none of them.
std::string ContainerFormat(std::span<const std::uint8_t> head);

// What the signature at the start of `head` (512 bytes or more) makes of the file.
HeadKind ContainerKind(std::span<const std::uint8_t> head);
// Whether `head` begins an archive that keeps its members' headers together, apart from their
// data (7-Zip): listing them costs no decompression, reading past one member's start does.
bool ListsMembersApart(std::span<const std::uint8_t> head);
SectorContainer SectorContainerOf(std::span<const std::uint8_t> head);

// Whether the file at `path` is one part of a ZIP archive split into several files (zip -s):
// the first part, NAME.z01, begins with the split marker; the last, NAME.zip, ends with a
// central directory on a part after the first; the parts between are NAME.z02 and on, beside
// a NAME.zip. The message that says so and how to read it, or empty when it is none.
std::string SplitZipPart(const std::string& path, platform::ImageFile& file,
                         std::span<const std::uint8_t> head);

}  // namespace tvl::image
