// Images held against DATs: which sum a rom is matched by, the sector image before the stored
// bytes, duplicates, and each game complete, partial or missing.
#include "dat/matcher.hpp"

#include <gtest/gtest.h>

#include "support/dat_roms.hpp"

namespace tvl::dat {
namespace {

using testing::MakeRom;
using testing::MakeSums;

struct SumCase {
    const char* description;
    Rom rom;
    Sums image;
    bool matches;
};

TEST(RomIndex, MatchesByTheStrongestSumTheRomGives) {
    const Sums a = MakeSums('a');
    Sums other_sha1 = a;
    other_sha1.sha1 = std::string(40, 'b');
    Sums other_md5 = a;
    other_md5.md5 = std::string(32, 'b');
    Sums other_size = a;
    other_size.size = 737280;
    const SumCase cases[] = {
        {"sha1 given and equal", MakeRom("r", a), a, true},
        // Where both sides have a sha1 it alone decides: equal crc and md5 do not match.
        {"sha1 given and different", MakeRom("r", a), other_sha1, false},
        {"md5 alone, equal", MakeRom("r", a, true, true, false), other_sha1, true},
        {"md5 alone, different", MakeRom("r", a, true, true, false), other_md5, false},
        {"crc and size, equal", MakeRom("r", a, true, false, false), other_md5, true},
        {"crc equal, size different", MakeRom("r", a, true, false, false), other_size, false},
        {"crc without a size",
         [&] {
             Rom rom = MakeRom("r", a, true, false, false);
             rom.size.reset();
             return rom;
         }(),
         a, false},
        {"no sums at all (nodump)", MakeRom("r", a, false, false, false), a, false},
    };
    for (const SumCase& sum_case : cases) {
        SCOPED_TRACE(sum_case.description);
        const std::vector<Dat> dats{
            Dat{"x.dat", "x", "x", "", {Game{"g", "g", {sum_case.rom}}}, "x.dat"}};
        const RomIndex index(dats);
        EXPECT_EQ(index.Find(sum_case.image).size(), sum_case.matches ? 1u : 0u);
    }
}

// Two DATs: a game of two diskettes, a game of one, a game whose one rom has no dump, and a
// second DAT that lists the first diskette again.
std::vector<Dat> TwoDats() {
    Rom nodump = MakeRom("lost.img", MakeSums('z'), false, false, false);
    nodump.status = RomStatus::kNoDump;
    return {
        Dat{"pc.dat",
            "PC",
            "PC",
            "",
            {Game{"Quest",
                  "Quest (1987)",
                  {MakeRom("d1.img", MakeSums('1')), MakeRom("d2.img", MakeSums('2'))}},
             Game{"Solo", "Solo", {MakeRom("solo.img", MakeSums('3'))}},
             Game{"Lost", "Lost", {nodump}}},
            "pc.dat"},
        Dat{"more.dat",
            "More",
            "More",
            "",
            {Game{"Quest Again", "Quest Again", {MakeRom("q.img", MakeSums('1'))}}},
            "more.dat"},
    };
}

TEST(Matcher, ReportsImagesAndGamesAsTheCollectionLeavesThem) {
    const std::vector<Dat> dats = TwoDats();
    Matcher matcher(dats);

    // An ImageDisk file of diskette 1: its stored bytes are unknown, its sectors are the rom.
    const ImageMatch container = matcher.Add({MakeSums('c', 4133), MakeSums('1')});
    EXPECT_EQ(container.status, ImageStatus::kMatched);
    EXPECT_EQ(container.by, MatchedBy::kSectorImage);
    EXPECT_EQ(container.roms, (std::vector<RomPlace>{{0, 0, 0}, {1, 0, 0}}));

    // A raw copy of the same diskette is a duplicate of the first, whatever its form.
    const ImageMatch copy = matcher.Add({MakeSums('1'), std::nullopt});
    EXPECT_EQ(copy.status, ImageStatus::kDuplicate);
    EXPECT_EQ(copy.duplicate_of, 0u);
    EXPECT_EQ(copy.roms, container.roms);

    // A file the DAT lists as stored (its sectors are something else).
    const ImageMatch stored = matcher.Add({MakeSums('3'), MakeSums('s')});
    EXPECT_EQ(stored.status, ImageStatus::kMatched);
    EXPECT_EQ(stored.by, MatchedBy::kStoredBytes);

    const ImageMatch unknown = matcher.Add({MakeSums('u'), std::nullopt});
    EXPECT_EQ(unknown.status, ImageStatus::kUnknown);
    EXPECT_TRUE(unknown.roms.empty());

    const std::vector<GameMatch> games = matcher.Games();
    ASSERT_EQ(games.size(), 4u);
    EXPECT_EQ(games[0].status, GameStatus::kPartial);
    EXPECT_EQ(games[0].missing, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(games[1].status, GameStatus::kComplete);
    // A game whose only rom has no dump can be had no better: it is complete, lacking nothing.
    EXPECT_EQ(games[2].status, GameStatus::kComplete);
    EXPECT_TRUE(games[2].missing.empty());
    EXPECT_EQ(games[3].game, (RomPlace{1, 0, 0}));
    EXPECT_EQ(games[3].status, GameStatus::kComplete);

    const MatchTotals totals = matcher.Totals();
    EXPECT_EQ(totals.matched, 2u);
    EXPECT_EQ(totals.duplicate, 1u);
    EXPECT_EQ(totals.unknown, 1u);
    EXPECT_EQ(totals.complete, 3u);
    EXPECT_EQ(totals.partial, 1u);
    EXPECT_EQ(totals.missing, 0u);
}

TEST(Matcher, AGameWithNothingFoundIsMissingEveryRom) {
    const std::vector<Dat> dats = TwoDats();
    Matcher matcher(dats);
    const std::vector<GameMatch> games = matcher.Games();
    EXPECT_EQ(games[0].status, GameStatus::kMissing);
    EXPECT_EQ(games[0].missing, (std::vector<std::uint32_t>{0, 1}));
    const MatchTotals totals = matcher.Totals();
    EXPECT_EQ(totals.missing, 3u);
    EXPECT_EQ(totals.complete, 1u);
}

TEST(Matcher, AnUnknownImageSeenTwiceIsADuplicate) {
    const std::vector<Dat> dats = TwoDats();
    Matcher matcher(dats);
    EXPECT_EQ(matcher.Add({MakeSums('u'), std::nullopt}).status, ImageStatus::kUnknown);
    const ImageMatch again = matcher.Add({MakeSums('u'), std::nullopt});
    EXPECT_EQ(again.status, ImageStatus::kDuplicate);
    EXPECT_EQ(again.duplicate_of, 0u);
}

}  // namespace
}  // namespace tvl::dat
