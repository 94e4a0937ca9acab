/*
 * Turns a collection's images into catalogue rows, and passes its mended images and its problems
 * on as warnings.
 */
#include "batch/collection_rows.hpp"

#include <filesystem>

#include "image/image_source.hpp"

namespace tvl::batch {

bool IsCollection(const std::string& path) {
    std::error_code ec;
    // With `ec`, a path that cannot be examined gives false instead of throwing.
    return std::filesystem::is_directory(path, ec) || image::IsArchiveFile(path);
}

Catalog CollectionCatalog(const image::Collection& collection) {
    Catalog catalog;
    int line = 1;  // the header's
    for (const image::CollectedImage& image : collection.images) {
        CatalogRow row;
        row.line = ++line;
        row.image = image.path;
        row.name = image.name;
        catalog.rows.push_back(std::move(row));
        if (!image.mended.empty()) catalog.warnings.push_back(image.path + ": " + image.mended);
    }
    for (const std::string& problem : collection.problems) catalog.warnings.push_back(problem);
    // A mended image only warns; a single problem marks the catalogue incomplete.
    catalog.incomplete = !collection.problems.empty();
    return catalog;
}

}  // namespace tvl::batch
