// Damaged dumps for tests: an ImageDisk file written from a raw image, each sector with the
// data record the test asks for, and a TeleDisk file's sector flags set afresh. Both formats
// are documented and plain; the decoder reads what these write as it reads a real dump.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace tavello::testing {

// An ImageDisk sector data record's type.
enum class ImdRecord : std::uint8_t {
    kUnavailable = 0x00,
    kNormal = 0x01,
    kCompressed = 0x02,  // every byte the sector's first
    kDeleted = 0x03,
    kDataError = 0x05,
    kCompressedDataError = 0x06,
    kDeletedDataError = 0x07,
    kMissing = 0xFF,  // no record at all: the sector left out of its track's map
};

// The ImageDisk file of a raw image of `cylinders` x `heads` tracks of `sectors` sectors of
// 512 bytes, MFM at 250 kbit/s; each logical sector (cylinder, head, sector order) is a normal
// record but those named in `records`.
std::string ImageDiskFile(std::string_view raw, unsigned cylinders, unsigned heads,
                          unsigned sectors, const std::map<std::size_t, ImdRecord>& records = {});

// TeleDisk sector flags.
inline constexpr std::uint8_t kTeleCrcError = 0x02;
inline constexpr std::uint8_t kTeleNoData = 0x20;

// The uncompressed TeleDisk file `td0` with the flags of each logical sector named in `flags`
// set to that value; a sector given kTeleNoData loses its data block. Empty when `td0` is not
// an uncompressed TeleDisk file.
std::string WithTeleDiskFlags(std::string_view td0,
                              const std::map<std::size_t, std::uint8_t>& flags);

}  // namespace tavello::testing
