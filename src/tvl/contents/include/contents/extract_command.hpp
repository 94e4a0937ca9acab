// `tvl extract SOURCE [PATH...] -C FOLDER`: a diskette's files copied out into a folder, the
// tree kept, each file with its DOS date and time, nothing in the folder ever replaced.
#pragma once

#include <CLI/CLI.hpp>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "contents/volume_contents.hpp"

namespace tvl::contents {

// The entries the paths name, in the tree's order: each path as `tvl ls` shows it (any case,
// a folder with or without its '/'), DOS wildcards in its last part (dos::NamePattern, the whole
// name); a folder brings everything under it. Every entry for no paths. kMissing, naming the path,
// for one that names nothing.
Result<std::vector<std::size_t>> SelectEntries(const fat::VolumeTree& tree,
                                               const std::vector<std::string>& paths);

// A name as one plain file name on Unix: each '/', NUL, control byte and DEL as '_', and
// "", "." and ".." as "_", "_" and "__". `mended` says whether it changed.
std::string HostName(std::string_view name, bool& mended);

// Adds `extract SOURCE [PATH...] -C FOLDER`; sets `status` when it runs: 0, 1 when nothing was
// written (a file in the way, a source that cannot be read) or a file written is damaged.
void AddExtractCommand(CLI::App& app, int& status);

}  // namespace tvl::contents
