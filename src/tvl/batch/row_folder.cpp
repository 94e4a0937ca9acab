/*
 * Builds a row's folder name from its line number and its image's file name, cut to a maximum
 * length, with every byte outside a small ASCII set turned into an underscore.
 */
#include "batch/row_folder.hpp"

#include <filesystem>

namespace tvl::batch {

std::string RowFolderName(const CatalogRow& row) {
    std::string name = std::filesystem::path(row.image).filename().string();
    if (name.size() > kRowFolderImageName) name.resize(kRowFolderImageName);
    for (char& c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        if (!plain) c = '_';
    }
    std::string line = std::to_string(row.line);
    if (line.size() < 4) line.insert(0, 4 - line.size(), '0');
    return line + (name.empty() ? std::string() : "-" + name);
}

}  // namespace tvl::batch
