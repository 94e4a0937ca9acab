#include "image/listing.hpp"

#include <array>
#include <span>

#include "image/container_formats.hpp"

namespace tvl::image {

namespace {

// The bytes the FAT reader looks at first: the boot sector and the start of the FAT.
constexpr std::size_t kHeadBytes = 515;

}  // namespace

Result<DirListing> ReadDisketteImage(fat::ImageReader& image, bool hidden) {
    // Bytes of another format are named as such, not judged as a FAT volume that fails.
    std::array<std::uint8_t, kHeadBytes> head{};
    const Result<std::size_t> got = image.ReadAt(0, head);
    if (got) {
        const std::string format = ContainerFormat(std::span(head.data(), *got));
        if (!format.empty())
            return Failure{FailureKind::kOtherFormat,
                           format + ", not a raw sector image of a diskette"};
    }
    const Result<fat::FatVolume> read = fat::ReadFatVolume(image);
    if (!read) return read.failure();
    DirListing listing;
    const fat::FatVolume& volume = *read;
    listing.format = fat::DescribeVolume(volume);
    listing.report_format = fat::ShortFormat(volume);
    listing.volume_bytes = fat::VolumeBytes(volume);
    listing.volume_label = volume.volume_label;
    listing.boot_label = volume.boot_label;
    listing.names.reserve(volume.entries.size());
    listing.entries.reserve(volume.entries.size());
    for (const fat::RootEntry& entry : volume.entries) {
        if ((entry.hidden || entry.system) && !hidden) continue;
        listing.names.push_back(entry.name);
        listing.entries.push_back(entry);
    }
    listing.stats.sectors_per_unit = volume.geometry.sectors_per_unit;
    listing.stats.bytes_per_sector = volume.geometry.bytes_per_sector;
    listing.stats.free_units = volume.free_units;
    listing.stats.total_units = volume.total_units;
    return listing;
}

}  // namespace tvl::image
