// Writing DATs as Logiqx XML: the fixdat of what a collection still lacks, and the DAT of a
// collection itself.
#pragma once

#include <string>
#include <vector>

#include "dat/dat.hpp"
#include "dat/matcher.hpp"

namespace tvl::dat {

// The DAT as Logiqx XML, UTF-8. Text that XML cannot hold (a control character, bytes that
// are not UTF-8) is written as '_'.
std::string LogiqxText(const Dat& dat);

// What `games` (Matcher::Games over `dats`) leave missing: each partial or missing game with
// the roms it still lacks. Its header is the DATs' own, named with " (fixdat)".
Dat Fixdat(const std::vector<Dat>& dats, const std::vector<GameMatch>& games);

}  // namespace tvl::dat
