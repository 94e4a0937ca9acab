// `tvl catalog PATH... [-o catalog.csv] [--update] [-v]`: the catalogue of a collection, one
// row per diskette image found in the folders and archives given, for `tvl batch`.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "batch/catalog.hpp"
#include "directory/collection.hpp"

namespace tvl {

struct CatalogOptions {
    std::vector<std::string> paths;
    std::string output;  // "" for standard output
    bool update = false;
    bool verbose = false;
};

// The catalogue's text: the header, then a row per image (image, name, master n); with
// `existing` (the bytes of a catalogue the user wrote, read as `rows`), those bytes as they
// are, then a row for each image no row of it names.
std::string CatalogText(const Collection& collection, const std::string& existing,
                        const std::vector<CatalogRow>& rows);

int RunCatalog(const CatalogOptions& options);

void AddCatalogCommand(CLI::App& app, int& status);

}  // namespace tvl
