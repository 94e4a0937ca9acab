// The DATs a user names with --dat: a DAT file, a zip (or any archive tvl reads) holding DATs
// as DATs are shipped, or a folder of either, walked to its depth in the byte order of its
// paths. Every DAT is read as a stream, a zipped one straight from the archive.
#pragma once

#include <string>
#include <vector>

#include "dat/dat.hpp"
#include "dat/matcher.hpp"
#include "image/checksums.hpp"
#include "image/listing.hpp"

namespace tvl::dat {

// Every DAT that `path` names, in order; a DAT found in an archive is named through it
// ("sets.zip/PC.dat"). In a folder or an archive, files that are not DATs are passed over; a
// folder or archive holding none, and any DAT that is malformed, is a failure (kBadContent for
// the DAT, kMissing or kUnreadable for the path).
Result<std::vector<Dat>> ReadDatFiles(const std::string& path);
// The DATs of every path in turn.
Result<std::vector<Dat>> ReadDatFiles(const std::vector<std::string>& paths);

// Done when a DAT may be written at `path`: nothing is there, or a DAT is (written again when
// asked). Any other file (an image, an archive, a catalogue, a text) is the user's and is
// never replaced: the failure says so.
Status CheckDatOutput(const std::string& path);

// The digests an image must be summed for to be held against these DATs: by each length, those
// the roms that could be an image of that length (of that size, or of none given) are matched
// by, and the sha1 of every image, by which a matcher knows an image met before.
image::DigestPlan DigestsNeeded(const std::vector<Dat>& dats);

// What an image read with its checksums is matched by: its stored bytes, and its sector image
// when it is a container.
ImageToMatch SumsToMatch(const image::DirListing& listing);

}  // namespace tvl::dat
