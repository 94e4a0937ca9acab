// `tvl catalog PATH... [-o catalog.csv] [--update] [-v]`: the catalogue of a collection, one
// row per diskette image found in the folders and archives given, for `tvl batch`.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "batch/catalog.hpp"
#include "image/collection.hpp"

namespace tvl::catalog {

struct CatalogOptions {
    std::vector<std::string> paths;
    std::string output;  // "" for standard output
    bool update = false;
    bool verbose = false;
    // DAT files the new images are matched against: a matched image's row is named from its
    // game, and its comment 1 holds the game's full name.
    std::vector<std::string> dats;
};

// How the rows of a catalogue kept in `catalog_folder` meet a collection walked afresh: a row
// names an image by its path as the catalogue writes paths (see CatalogPath), however it was
// typed, or as the same file by device and inode.
struct CatalogMatch {
    std::vector<const image::CollectedImage*> added;  // the images no row names, in order
    std::vector<const batch::CatalogRow*> gone;  // the rows that name no image of the collection
};
CatalogMatch MatchCatalog(const image::Collection& collection,
                          const std::vector<batch::CatalogRow>& rows,
                          const std::string& catalog_folder);

// The catalogue's text: the header, then a row per image of `added` (image, name, master n);
// with `existing` (the UTF-8 bytes of a catalogue the user wrote), those bytes as they are, then
// the rows, each ending as its first line does.
// `comments`, when given, holds the comment 1 of each row added ("" for none).
std::string CatalogText(const std::string& existing,
                        const std::vector<const image::CollectedImage*>& added,
                        const std::vector<std::string>& comments = {});

int RunCatalog(const CatalogOptions& options);

void AddCatalogCommand(CLI::App& app, int& status);

}  // namespace tvl::catalog
