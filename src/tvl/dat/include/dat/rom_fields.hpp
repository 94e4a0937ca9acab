// The values of a rom and of a DAT header as every form of DAT spells them, checked in one
// place: a size in decimal (or 0x hexadecimal), digests in hexadecimal of their length, a
// status of baddump or nodump.
#pragma once

#include <string>
#include <string_view>

#include "dat/dat.hpp"

namespace tvl::dat {

// Sets the rom's field named `key` ("name", "size", "crc", "md5", "sha1", "status", "flags")
// from `value`; other keys are left alone. Returns why the value cannot be taken, or "".
std::string SetRomField(Rom& rom, std::string_view key, std::string_view value);

// A header's name, description and version, the rest left alone.
void SetHeaderField(Dat& dat, std::string_view key, std::string_view value);

// Fills what a DAT left out once it is read: the name from the file, a game's description
// from its name.
void CompleteDat(Dat& dat);

// "set.dat:12: why"
Failure DatFailure(const std::string& file, std::size_t line, const std::string& why);

}  // namespace tvl::dat
