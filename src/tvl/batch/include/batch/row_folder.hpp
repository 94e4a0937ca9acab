// The folder a catalogue row runs in, inside the batch's work folder.
#pragma once

#include <cstddef>
#include <string>

#include "batch/catalog.hpp"

namespace tvl::batch {

// The most characters of the image's file name a row's folder carries. A folder's name holds
// at most 255 bytes on the file systems a collection is kept on, and an archive member's name
// may be longer; the row's line alone tells the folders apart, so the name is cut, leaving room.
inline constexpr std::size_t kRowFolderImageName = 100;

// The folder of one row: its catalogue line, four digits at least, then the image's file name
// with every character but letters, digits, '.', '-' and '_' made '_', cut to
// kRowFolderImageName ("0007-GAMES.IMG").
std::string RowFolderName(const CatalogRow& row);

}  // namespace tvl::batch
