// Disk image formats that wrap their sectors in headers of their own, and other files that
// are often taken for a diskette image, recognised by their signature.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tvl {

// The name of the format whose signature the image begins with ("an ImageDisk (IMD)
// image", "a gzip-compressed file"), or empty when it has none of them.
std::string ContainerFormat(std::span<const std::uint8_t> head);

}  // namespace tvl
