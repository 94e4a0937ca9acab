// Holding images against DATs. A rom matches an image by sha1 where the rom gives one, else by
// md5, else by crc32 and size together. An image is tried as its sector image first (the raw
// diskette a container decodes to), then as its stored bytes. An image whose content an
// earlier one already had is a duplicate of it; a game is complete when every rom it has a
// dump of is matched (a nodump rom has none to match), partial when some are, else missing.
//
//   tvl::dat::Matcher matcher(dats);       // the DATs outlive the matcher
//   for (const ImageToMatch& image : images) report(matcher.Add(image));
//   for (const GameMatch& game : matcher.Games()) ...
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dat/dat.hpp"

namespace tvl::dat {

// The one sum a rom is matched by: the strongest it gives, sha1, else md5, else crc32 with its
// size; none for a rom without them (a nodump, a crc without a size).
enum class RomKey { kSha1, kMd5, kCrc32, kNone };
RomKey KeyOf(const Rom& rom);

struct RomPlace {
    std::uint32_t dat = 0;
    std::uint32_t game = 0;
    std::uint32_t rom = 0;
    bool operator==(const RomPlace&) const = default;
};

// Every rom of the DATs by the sums it is matched by; sorted tables that point into the DATs.
class RomIndex {
  public:
    explicit RomIndex(const std::vector<Dat>& dats);
    // The roms these sums match, in the DATs' order.
    std::vector<RomPlace> Find(const Sums& sums) const;

  private:
    struct DigestKey {
        std::string_view digest;
        RomPlace place;
    };
    struct CrcKey {
        std::string_view crc32;
        std::uint64_t size = 0;
        RomPlace place;
    };
    std::vector<DigestKey> by_sha1_;
    std::vector<DigestKey> by_md5_;
    std::vector<CrcKey> by_crc_;
};

struct ImageToMatch {
    Sums stored;                  // the file, or the archive member, as stored
    std::optional<Sums> sectors;  // the decoded sector image, when it differs from `stored`
};

enum class ImageStatus { kMatched, kUnknown, kDuplicate };
enum class MatchedBy { kSectorImage, kStoredBytes };

struct ImageMatch {
    ImageStatus status = ImageStatus::kUnknown;
    std::vector<RomPlace> roms;  // what it matched (for a duplicate: what the first one did)
    MatchedBy by = MatchedBy::kSectorImage;
    std::size_t duplicate_of = 0;  // the index, in the order added, of the image it repeats
};

enum class GameStatus { kComplete, kPartial, kMissing };

struct GameMatch {
    RomPlace game;  // `rom` unused
    GameStatus status = GameStatus::kMissing;
    std::vector<std::uint32_t> missing;  // the roms not matched, in the game's order
};

struct MatchTotals {
    std::size_t complete = 0, partial = 0, missing = 0;
    std::size_t matched = 0, unknown = 0, duplicate = 0;
};

class Matcher {
  public:
    explicit Matcher(const std::vector<Dat>& dats);
    // The images in their order: the first of equal content is matched, the rest duplicates.
    ImageMatch Add(const ImageToMatch& image);
    // Every game of the DATs, in their order, as the images added so far leave it.
    std::vector<GameMatch> Games() const;
    // The images' figures and those of Games().
    MatchTotals Totals() const;

  private:
    const std::vector<Dat>& dats_;
    RomIndex index_;
    // Whether each rom is matched: per DAT, per game, per rom.
    std::vector<std::vector<std::vector<bool>>> matched_;
    // The first image of each content, by its sha1, and what it matched.
    std::unordered_map<std::string, std::size_t> first_of_;
    std::vector<ImageMatch> seen_;
    MatchTotals images_;
};

// "matched", "unknown", "duplicate"; "complete", "partial", "missing"; "sector image",
// "stored bytes": the words of the text report and of the JSON.
std::string_view StatusWord(ImageStatus status);
std::string_view StatusWord(GameStatus status);
std::string_view ByWords(MatchedBy by);

}  // namespace tvl::dat
