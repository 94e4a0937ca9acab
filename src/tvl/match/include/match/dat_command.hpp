// `tvl dat PATH... -o FILE`: the DAT of a collection itself, as Logiqx XML: a game per
// diskette, named by its catalogue row or its file, with one rom, its sector image.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "dat/dat.hpp"
#include "image/listing.hpp"
#include "match/match_sources.hpp"

namespace tvl::match {

struct DatOptions {
    std::vector<std::string> paths;
    std::string output;
    std::string name;  // the DAT's name; "" for the output's file name
    int jobs = 0;
};

// The game of one diskette: named by its catalogue row, else by its file name without its
// extension; its rom the sector image (a container's decoded sectors, named .img).
dat::Game CollectionGame(const SourceImage& image, const image::DirListing& listing);

int RunDat(const DatOptions& options);

void AddDatCommand(CLI::App& app, int& status);

}  // namespace tvl::match
