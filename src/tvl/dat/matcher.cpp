/*
 * Files each rom of the DATs under its single strongest sum, looks images up by their sums and
 * records which roms were hit. Matcher::Add sends an image's sums through RomIndex::Find and sets
 * a flag in matched_ for each place found; Games turns those flags into a status per game, and
 * Totals adds the counts up. The index keeps views into the DATs' strings and the matcher a
 * reference to the DATs, so both rely on the DATs staying alive and unchanged.
 */
#include "dat/matcher.hpp"

#include <algorithm>
#include <tuple>

namespace tvl::dat {

namespace {

// The digest comes first because Find searches the table by it; the place only breaks ties, which
// gives roms of equal digest a fixed order.
template <class Key>
bool ByDigest(const Key& a, const Key& b) {
    return std::tie(a.digest, a.place.dat, a.place.game, a.place.rom) <
           std::tie(b.digest, b.place.dat, b.place.game, b.place.rom);
}

}  // namespace

RomKey KeyOf(const Rom& rom) {
    if (!rom.sha1.empty()) return RomKey::kSha1;
    if (!rom.md5.empty()) return RomKey::kMd5;
    // A size given as 0 still counts, since the test is for the presence of a size and not its
    // value.
    if (!rom.crc32.empty() && rom.size) return RomKey::kCrc32;
    return RomKey::kNone;
}

RomIndex::RomIndex(const std::vector<Dat>& dats) {
    for (std::uint32_t d = 0; d < dats.size(); ++d) {
        const std::vector<Game>& games = dats[d].games;
        for (std::uint32_t g = 0; g < games.size(); ++g) {
            for (std::uint32_t r = 0; r < games[g].roms.size(); ++r) {
                const Rom& rom = games[g].roms[r];
                const RomPlace place{d, g, r};
                // Each rom is filed under the strongest sum it gives, and matched by that alone.
                switch (KeyOf(rom)) {
                    case RomKey::kSha1: by_sha1_.push_back({rom.sha1, place}); break;
                    case RomKey::kMd5: by_md5_.push_back({rom.md5, place}); break;
                    case RomKey::kCrc32: by_crc_.push_back({rom.crc32, *rom.size, place}); break;
                    case RomKey::kNone: break;
                }
            }
        }
    }
    std::sort(by_sha1_.begin(), by_sha1_.end(), ByDigest<DigestKey>);
    std::sort(by_md5_.begin(), by_md5_.end(), ByDigest<DigestKey>);
    std::sort(by_crc_.begin(), by_crc_.end(), [](const CrcKey& a, const CrcKey& b) {
        return std::tie(a.crc32, a.size, a.place.dat, a.place.game, a.place.rom) <
               std::tie(b.crc32, b.size, b.place.dat, b.place.game, b.place.rom);
    });
}

// A rom sits in at most one of the three tables, so adding up their hits cannot list it twice. A
// rom that gives a sha1 is not found through its md5, even if the md5 agrees.
std::vector<RomPlace> RomIndex::Find(const Sums& sums) const {
    std::vector<RomPlace> found;
    // The search lands on the first entry not below the key, then takes the run of equal ones. An
    // empty key finds nothing, because KeyOf lets no empty digest into a table.
    const auto digest = [&found](const std::vector<DigestKey>& table, std::string_view key) {
        auto at = std::lower_bound(
            table.begin(), table.end(), key,
            [](const DigestKey& entry, std::string_view k) { return entry.digest < k; });
        for (; at != table.end() && at->digest == key; ++at) found.push_back(at->place);
    };
    digest(by_sha1_, sums.sha1);
    digest(by_md5_, sums.md5);
    const std::string_view crc32 = sums.crc32;
    // Both parts must agree: with entries of one crc32 at sizes 100 and 200, a search for 200
    // lands on the second and takes it alone.
    auto at =
        std::lower_bound(by_crc_.begin(), by_crc_.end(), std::tie(crc32, sums.size),
                         [](const CrcKey& entry,
                            const std::tuple<const std::string_view&, const std::uint64_t&>& key) {
                             return std::tie(entry.crc32, entry.size) < key;
                         });
    for (; at != by_crc_.end() && at->crc32 == sums.crc32 && at->size == sums.size; ++at)
        found.push_back(at->place);
    // The hits came table by table, so they are put back in the order of the DATs.
    std::sort(found.begin(), found.end(), [](const RomPlace& a, const RomPlace& b) {
        return std::tie(a.dat, a.game, a.rom) < std::tie(b.dat, b.game, b.rom);
    });
    return found;
}

Matcher::Matcher(const std::vector<Dat>& dats) : dats_(dats), index_(dats) {
    // The flags take the exact shape of the DATs, so that a RomPlace can index them directly.
    matched_.resize(dats.size());
    for (std::size_t d = 0; d < dats.size(); ++d) {
        matched_[d].resize(dats[d].games.size());
        for (std::size_t g = 0; g < dats[d].games.size(); ++g)
            matched_[d][g].assign(dats[d].games[g].roms.size(), false);
    }
}

ImageMatch Matcher::Add(const ImageToMatch& image) {
    // The decoded sectors, where given, are what counts as content: two containers holding the
    // same sectors are duplicates even if their stored bytes differ.
    const Sums& content = image.sectors ? *image.sectors : image.stored;
    ImageMatch match;
    // The size of seen_ is the index this image will have, as both branches end in the one
    // push_back below.
    const auto [first, fresh] = first_of_.try_emplace(content.sha1, seen_.size());
    if (!fresh) {
        // Only fresh images enter first_of_, so the copied result is never itself a duplicate, and
        // its roms are already flagged.
        match = seen_[first->second];
        match.status = ImageStatus::kDuplicate;
        match.duplicate_of = first->second;
        ++images_.duplicate;
    } else {
        if (image.sectors) match.roms = index_.Find(*image.sectors);
        if (match.roms.empty()) {
            match.roms = index_.Find(image.stored);
            // Without separate sectors the stored bytes stand for the sector image, and `by` keeps
            // its default.
            if (!match.roms.empty() && image.sectors) match.by = MatchedBy::kStoredBytes;
        }
        match.status = match.roms.empty() ? ImageStatus::kUnknown : ImageStatus::kMatched;
        for (const RomPlace& place : match.roms) matched_[place.dat][place.game][place.rom] = true;
        ++(match.roms.empty() ? images_.unknown : images_.matched);
    }
    seen_.push_back(match);
    return match;
}

std::vector<GameMatch> Matcher::Games() const {
    std::vector<GameMatch> games;
    for (std::uint32_t d = 0; d < dats_.size(); ++d) {
        for (std::uint32_t g = 0; g < dats_[d].games.size(); ++g) {
            GameMatch game{{d, g, 0}, GameStatus::kComplete, {}};
            const std::vector<Rom>& roms = dats_[d].games[g].roms;
            std::size_t wanted = 0;
            for (std::uint32_t r = 0; r < roms.size(); ++r) {
                // A nodump rom counts neither as wanted nor as missing. Of three roms with one
                // nodump and one matched, wanted is 2 and missing holds 1, which makes the game
                // partial.
                if (roms[r].status == RomStatus::kNoDump) continue;
                ++wanted;
                if (!matched_[d][g][r]) game.missing.push_back(r);
            }
            // With nothing wanted both counts are 0, and the second test keeps such a game
            // complete rather than missing.
            if (game.missing.size() == wanted && wanted > 0)
                game.status = GameStatus::kMissing;
            else if (!game.missing.empty())
                game.status = GameStatus::kPartial;
            games.push_back(std::move(game));
        }
    }
    return games;
}

MatchTotals Matcher::Totals() const {
    // The game figures are counted afresh into a copy, so repeated calls do not add up.
    MatchTotals totals = images_;
    for (const GameMatch& game : Games()) {
        if (game.status == GameStatus::kComplete) ++totals.complete;
        if (game.status == GameStatus::kPartial) ++totals.partial;
        if (game.status == GameStatus::kMissing) ++totals.missing;
    }
    return totals;
}

std::string_view StatusWord(ImageStatus status) {
    switch (status) {
        case ImageStatus::kMatched: return "matched";
        case ImageStatus::kUnknown: return "unknown";
        case ImageStatus::kDuplicate: return "duplicate";
    }
    return "";
}

std::string_view StatusWord(GameStatus status) {
    switch (status) {
        case GameStatus::kComplete: return "complete";
        case GameStatus::kPartial: return "partial";
        case GameStatus::kMissing: return "missing";
    }
    return "";
}

std::string_view ByWords(MatchedBy by) {
    return by == MatchedBy::kSectorImage ? "sector image" : "stored bytes";
}

}  // namespace tvl::dat
