// Roms and image sums for the matcher's tests: sums of one repeated digit, and a rom that gives
// the sums asked of it.
#pragma once

#include <cstdint>
#include <string>

#include "dat/dat.hpp"

namespace tvl::dat::testing {

inline Sums MakeSums(char fill, std::uint64_t size = 368640) {
    return Sums{size, std::string(8, fill), std::string(32, fill), std::string(40, fill)};
}

inline Rom MakeRom(const char* name, const Sums& sums, bool crc = true, bool md5 = true,
                   bool sha1 = true) {
    Rom rom;
    rom.name = name;
    rom.size = sums.size;
    if (crc) rom.crc32 = sums.crc32;
    if (md5) rom.md5 = sums.md5;
    if (sha1) rom.sha1 = sums.sha1;
    return rom;
}

}  // namespace tvl::dat::testing
