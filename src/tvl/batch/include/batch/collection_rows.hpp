// A folder or an archive given to `tvl batch` in place of a catalogue: the rows `tvl catalog`
// would write of it, each numbered as the line it would stand on.
#pragma once

#include <string>

#include "batch/catalog.hpp"
#include "image/collection.hpp"

namespace tvl::batch {

// Whether `path` is a folder or an archive rather than a catalogue file.
bool IsCollection(const std::string& path);

// The catalogue of the collection's images: image, name, master n, no comments.
Catalog CollectionCatalog(const image::Collection& collection);

}  // namespace tvl::batch
