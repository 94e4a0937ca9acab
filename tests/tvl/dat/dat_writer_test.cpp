// The DATs tvl writes read back as the games they were made from: the fixdat of what is
// missing, and names that XML must escape or cannot hold.
#include "dat/dat_writer.hpp"

#include <gtest/gtest.h>

#include "dat/dat_reader.hpp"

namespace tvl::dat {
namespace {

// Every sum is the fill character repeated to its full length. The fill must be a hexadecimal
// digit, because these roms are written out and read back, and ReadDat refuses other characters in
// a digest.
Rom MakeRom(const char* name, char fill) {
    return Rom{name,
               368640,
               std::string(8, fill),
               std::string(32, fill),
               std::string(40, fill),
               RomStatus::kGood};
}

// Reads written text through the real reader. The check is EXPECT, since ASSERT cannot be used in
// a function that returns a value; on failure the text is printed and an empty Dat goes back, so
// the caller's own checks fail too.
Dat ReadBack(const std::string& text) {
    TextDatStream stream(text);
    Result<Dat> read = ReadDat(stream, "fix.dat");
    EXPECT_TRUE(read.ok()) << read.message() << "\n" << text;
    return read.ok() ? std::move(*read) : Dat{};
}

TEST(Fixdat, HoldsEachIncompleteGameWithTheRomsItLacks) {
    const std::vector<Dat> dats{
        Dat{"pc.dat",
            "PC Set",
            "PC Set (2026)",
            "7",
            {Game{"Quest", "Quest (1987)", {MakeRom("d1.img", '1'), MakeRom("d2.img", '2')}},
             Game{"Solo", "Solo", {MakeRom("solo.img", '3')}},
             Game{"Gone", "Gone (1990)", {MakeRom("gone.img", '4')}}},
            "pc.dat"}};
    Matcher matcher(dats);
    // The first diskette of Quest and the one of Solo are found. That leaves Quest lacking d2.img,
    // Solo complete and Gone with nothing, so the fixdat must hold two games, in the order of the
    // DAT.
    static_cast<void>(matcher.Add(
        {Sums{368640, std::string(8, '1'), std::string(32, '1'), std::string(40, '1')}, {}}));
    static_cast<void>(matcher.Add(
        {Sums{368640, std::string(8, '3'), std::string(32, '3'), std::string(40, '3')}, {}}));

    const Dat fixdat = ReadBack(LogiqxText(Fixdat(dats, matcher.Games())));
    EXPECT_EQ(fixdat.name, "PC Set (fixdat)");
    EXPECT_EQ(fixdat.description, "PC Set (2026) (fixdat)");
    ASSERT_EQ(fixdat.games.size(), 2u);
    EXPECT_EQ(fixdat.games[0].name, "Quest");
    EXPECT_EQ(fixdat.games[0].description, "Quest (1987)");
    ASSERT_EQ(fixdat.games[0].roms.size(), 1u);
    EXPECT_EQ(fixdat.games[0].roms[0].name, "d2.img");
    EXPECT_EQ(fixdat.games[0].roms[0].size, 368640u);
    EXPECT_EQ(fixdat.games[0].roms[0].sha1, std::string(40, '2'));
    EXPECT_EQ(fixdat.games[0].roms[0].md5, std::string(32, '2'));
    EXPECT_EQ(fixdat.games[0].roms[0].crc32, std::string(8, '2'));
    EXPECT_EQ(fixdat.games[1].name, "Gone");
    ASSERT_EQ(fixdat.games[1].roms.size(), 1u);
}

TEST(Fixdat, OfSeveralDatsNamesThemAll) {
    const std::vector<Dat> dats{Dat{"a.dat", "A", "A", "", {}, "a.dat"},
                                Dat{"b.dat", "B", "B", "", {}, "b.dat"}};
    // With no games to go through, the name must come from the DATs alone.
    EXPECT_EQ(Fixdat(dats, {}).name, "A + B (fixdat)");
}

TEST(LogiqxText, EscapesWhatXmlMustAndReplacesWhatItCannotHold) {
    Rom bad = MakeRom("a<b>&\"c\".img", 'e');
    bad.status = RomStatus::kBadDump;
    // The two bytes of the accented letter are valid UTF-8 and must survive. XML 1.0 cannot hold
    // 0x01, and 0xFF is never part of UTF-8, so each of them comes back as one underscore.
    const Dat dat{"", "Set & \"Co\"", "<Set>", "", {Game{"Caf\xC3\xA9 \x01\xFF", "", {bad}}}, ""};
    const Dat back = ReadBack(LogiqxText(dat));
    EXPECT_EQ(back.name, "Set & \"Co\"");
    EXPECT_EQ(back.description, "<Set>");
    ASSERT_EQ(back.games.size(), 1u);
    EXPECT_EQ(back.games[0].name, "Caf\xC3\xA9 __");
    ASSERT_EQ(back.games[0].roms.size(), 1u);
    EXPECT_EQ(back.games[0].roms[0].name, "a<b>&\"c\".img");
    EXPECT_EQ(back.games[0].roms[0].status, RomStatus::kBadDump);
}

}  // namespace
}  // namespace tvl::dat
