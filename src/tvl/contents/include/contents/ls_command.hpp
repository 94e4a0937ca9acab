// `tvl ls SOURCE`: every folder and file of a diskette, depth first, one a line, or as JSON.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <string_view>

#include "contents/volume_contents.hpp"

namespace tvl::contents {

// The listing as text: the label line, an entry a line ("RHSA  size  date time  path", a
// folder's size "<DIR>"), the totals line.
std::string ListingText(const VolumeContents& contents);

// {"source", "format", "label", "entries"}.
std::string ListingJson(std::string_view source, const VolumeContents& contents);

// Adds `ls SOURCE [--json]`; sets `status` when it runs: 0, 1 when the source cannot be read
// or its tree was cut.
void AddLsCommand(CLI::App& app, int& status);

}  // namespace tvl::contents
