// The DAT reader over any bytes, as Logiqx XML, a software list or clrmamepro text: never a
// crash or a hang; a refusal names the file and a line; a DAT read holds only digests of their
// length in lower-case hexadecimal, and written again as Logiqx XML reads back to the same
// games and roms.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dat/dat_reader.hpp"
#include "dat/dat_writer.hpp"

namespace {

bool Digest(const std::string& text, std::size_t length) {
    if (text.empty()) return true;
    if (text.size() != length) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    tvl::dat::TextDatStream stream(bytes);
    const tvl::Result<tvl::dat::Dat> read = tvl::dat::ReadDat(stream, "fuzz.dat");
    if (!read) {
        const std::string& message = read.message();
        if (!message.starts_with("fuzz.dat:") || message.size() < 11 || message[9] < '0' ||
            message[9] > '9')
            std::abort();
        return 0;
    }
    for (const tvl::dat::Game& game : read->games)
        for (const tvl::dat::Rom& rom : game.roms)
            if (!Digest(rom.crc32, 8) || !Digest(rom.md5, 32) || !Digest(rom.sha1, 40))
                std::abort();
    const std::string written = tvl::dat::LogiqxText(*read);
    tvl::dat::TextDatStream again(written);
    const tvl::Result<tvl::dat::Dat> back = tvl::dat::ReadDat(again, "again.dat");
    if (!back || back->games.size() != read->games.size()) std::abort();
    for (std::size_t g = 0; g < read->games.size(); ++g) {
        const auto& roms = read->games[g].roms;
        const auto& back_roms = back->games[g].roms;
        if (roms.size() != back_roms.size()) std::abort();
        for (std::size_t r = 0; r < roms.size(); ++r)
            if (roms[r].size != back_roms[r].size || roms[r].sha1 != back_roms[r].sha1 ||
                roms[r].md5 != back_roms[r].md5 || roms[r].crc32 != back_roms[r].crc32 ||
                roms[r].status != back_roms[r].status)
                std::abort();
    }
    return 0;
}
