// The three work files the directory stage leaves for tavello, in the DOS text format of the
// suite (PC character set, CR LF, the end-of-file byte, 128-byte records):
//   DISKLTR.ZQW   the drive designation, "A:" unless another is given;
//   TEMPLIB.ZQW   the names, one item each in directory order, then the closing item;
//   TEMPSTAT.ZQW  sectors per allocation unit, bytes per sector, free units, total units.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_disk.hpp"
#include "image/listing.hpp"

namespace tvl::directory {

// The item after the last name: tavello reads it and does not count it. '<' and '>' are
// never part of a DOS file name, so it cannot be taken for one.
inline constexpr std::string_view kClosingItem = "<END>";

// One name as a TEMPLIB.ZQW line that reads back as exactly that name: a plain line, or a
// quoted field when a comma or a leading blank needs it. Bytes that no item can hold (CR,
// LF, 0x1A, NUL, a double quote that quoting cannot protect) become '_', and `changed` says
// so.
std::string NameLine(std::string_view name, bool& changed);

// The whole text of each file, before its records are made.
std::string DriveText(std::string_view drive);
std::string NameListText(const std::vector<std::string>& names);
std::string StatsText(const image::DiskStats& stats);

struct WriteOutcome {
    int dos_error = 0;  // 0 when all three were written
    std::string file;   // the file that failed
};

// Writes DISKLTR.ZQW, TEMPSTAT.ZQW, then TEMPLIB.ZQW, each replacing the old one whole when
// it is closed; stops at the first failure.
WriteOutcome WriteWorkFiles(dos::DosDisk& disk, std::string_view drive,
                            const std::vector<std::string>& names, const image::DiskStats& stats);

// The words for a DOS error number of a failed write ("the disk is full").
std::string DosErrorWords(int dos_error);

}  // namespace tvl::directory
