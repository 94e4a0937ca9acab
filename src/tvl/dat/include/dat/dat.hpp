// A DAT file as the matcher sees it: the published list of known good dumps, its games (a
// release, a software) and their roms (here each a diskette image), whatever form it was read
// from (Logiqx XML, clrmamepro text, a software list).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared/failure.hpp"

namespace tvl::dat {

// What the DAT says of a dump: a good one, one known bad, or none known (no sums to match).
enum class RomStatus { kGood, kBadDump, kNoDump };

struct Rom {
    std::string name;
    std::optional<std::uint64_t> size;
    std::string crc32;  // lower-case hexadecimal; empty when the DAT gives none
    std::string md5;
    std::string sha1;
    RomStatus status = RomStatus::kGood;
};

struct Game {
    std::string name;         // the short name DATs key a game by
    std::string description;  // its full name; the name again when the DAT gives none
    std::vector<Rom> roms;
};

struct Dat {
    std::string file;         // where it was read from, as the user named it
    std::string name;         // the header's name, else the file's name
    std::string description;  // the header's description, else the name
    std::string version;
    std::vector<Game> games;
    std::string read_from;  // the file holding it: `file`, or the archive it is a member of
};

// Bytes read in order from a DAT file or an archive member.
class DatStream {
  public:
    virtual ~DatStream() = default;
    // Up to out.size() bytes; 0 at the end; or why they cannot be read.
    virtual Result<std::size_t> Read(std::span<char> out) = 0;
};

// A DAT held in memory, for tests and for the collection's own DAT read back.
class TextDatStream : public DatStream {
  public:
    explicit TextDatStream(std::string_view text) : text_(text) {}
    Result<std::size_t> Read(std::span<char> out) override {
        const std::size_t count = std::min(out.size(), text_.size());
        text_.copy(out.data(), count);
        text_.remove_prefix(count);
        return count;
    }

  private:
    std::string_view text_;
};

// The sums an image is matched by: its length and lower-case hexadecimal digests.
struct Sums {
    std::uint64_t size = 0;
    std::string crc32;
    std::string md5;
    std::string sha1;
};

}  // namespace tvl::dat
