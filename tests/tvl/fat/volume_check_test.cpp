// The check of a volume on a 1.44M diskette made by mtools (F1.BIN, the folder GAMES and
// GAMES/PAC.EXE in it), damaged case by case as dumps and old diskettes are: its FAT copies
// apart, chains crossed, looped, run out of the volume or cut, clusters lost, sectors filled by
// a flux reader, marked by the dump or cut off its end; each case with every finding it gives.
#include "fat/volume_check.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/disk_images.hpp"
#include "support/fat_edits.hpp"

namespace tvl::fat {

// A finding as a failed comparison shows it.
void PrintTo(const Finding& f, std::ostream* os) {
    *os << FindingKindName(f.kind) << ": " << f.message << " [";
    // Every path is closed by a semicolon, so a finding without paths shows as empty brackets.
    for (const std::string& p : f.paths) *os << p << ";";
    *os << "]";
}

namespace {

using namespace tavello::testing;

// Where mformat lays out a 1.44M diskette: one reserved sector, two FATs of nine sectors, a
// root directory of fourteen, and clusters of one sector from sector 33.
constexpr std::size_t kFirstFat = 512;
// Nine sectors after the first copy, at byte 5120. Writing to this copy alone is how a case makes
// the two differ.
constexpr std::size_t kSecondFat = 512 + 9 * 512;
constexpr std::size_t kRootSector = 19;
constexpr std::size_t kDataSector = 33;
// Cluster numbers start at 2, so cluster 2 is sector 33 and cluster 13 is sector 44. The two
// reserved numbers 0 and 1 have no sector and must not be passed.
constexpr std::size_t SectorOf(std::uint32_t cluster) { return kDataSector + cluster - 2; }

// Both copies, as DOS writes the FAT.
void PutEntry(std::string& image, std::uint32_t unit, std::uint32_t value) {
    // Changing one copy alone would add a finding about differing FAT copies to cases that are
    // about something else.
    PutFat12Entry(image, kFirstFat, unit, value);
    PutFat12Entry(image, kSecondFat, unit, value);
}

// A view of the string's bytes and not a copy, so the string has to outlive the span and keep its
// size while it is in use.
std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The offset counts bytes from the start of the image, and a whole entry has to lie behind it.
DirectoryEntry EntryAt(const std::string& image, std::size_t offset) {
    return DecodeDirectoryEntry(Bytes(image).subspan(offset).first<kDirectoryEntrySize>());
}

// Builds the diskette anew for each test and keeps its bytes, on which a case works through a
// copy.
class VolumeCheckTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string image = scratch_.File("W.IMA");
        // With clusters of 512 bytes, 5000 bytes take 10 clusters and 7000 take 14. The different
        // sizes let the messages tell the two files apart.
        scratch_.Put("f1", std::string(5000, 'a'));
        scratch_.Put("pac", std::string(7000, 'p'));
        // The order of the commands decides the cluster numbers: F1.BIN gets 2 to 11, the folder
        // GAMES 12, and PAC.EXE 13 to 26. Making the folder or a file earlier would shift the
        // numbers that the cases use.
        const ShellResult made =
            RunShell("cd " + Quote(scratch_.path()) + " && mformat -C -f 1440 -i W.IMA :: && " +
                     "mcopy -i W.IMA f1 ::F1.BIN && mmd -i W.IMA ::GAMES && mcopy -i W.IMA pac " +
                     "::GAMES/PAC.EXE");
        ASSERT_EQ(made.status, 0) << made.err;
        whole_ = scratch_.Read("W.IMA");
        // The clusters the cases are written for.
        ASSERT_EQ(EntryAt(whole_, kRootSector * 512).first_cluster, 2);
        ASSERT_EQ(EntryAt(whole_, kRootSector * 512 + 32).first_cluster, 12);
        // The third entry of the folder, at byte 64, because the first two are its own "." and
        // ".." entries.
        ASSERT_EQ(EntryAt(whole_, SectorOf(12) * 512 + 64).first_cluster, 13);
    }

    // The findings of the image, read as tvl reads it.
    std::vector<Finding> Check(const std::string& image,
                               const std::vector<SectorMark>& marks = {}) const {
        // Each step needs the one before it, so a failure is recorded and the function returns
        // early; the fatal assertions of GoogleTest cannot be used in a function that returns a
        // value.
        MemoryImage bytes(Bytes(image));
        const Result<FatVolume> volume = ReadFatVolume(bytes);
        EXPECT_TRUE(volume) << volume.message();
        if (!volume) return {};
        const Result<FatTable> fat = FatTable::Read(bytes, *volume);
        EXPECT_TRUE(fat) << fat.message();
        if (!fat) return {};
        // The entries are given by hand and not read from the image, so the damage in a case
        // affects the FAT and the sectors but never the list of files. The folder has size 0, as
        // its directory entry does, and its chain is therefore not held against a size.
        const std::vector<CheckedEntry> entries = {
            {"F1.BIN", 2, 5000, false},
            {"GAMES/", 12, 0, true},
            {"GAMES/PAC.EXE", 13, 7000, false},
        };
        const Result<std::vector<Finding>> findings =
            CheckVolume(bytes, *volume, *fat, entries, marks);
        EXPECT_TRUE(findings) << findings.message();
        return findings ? *findings : std::vector<Finding>{};
    }

    ScratchFolder scratch_;
    std::string whole_;
};

// Sixteen characters, so a sector of 512 bytes holds the text exactly 32 times.
constexpr const char* kFiller = "-=[BAD SECTOR]=-";

// Turns a sector number into the byte offset and length that a mark holds: sector 3 becomes 512
// bytes from byte 1536.
SectorMark Marked(std::size_t sector, SectorDamage damage) { return {sector * 512, 512, damage}; }

TEST_F(VolumeCheckTest, EachDamageGivesItsFindings) {
    using enum FindingKind;
    // One kind of damage with its complete outcome. The findings are compared as a whole list, so
    // an extra one, or a different order, fails the case too.
    struct Case {
        const char* what;
        // Linking 11 to 13 joins F1.BIN's 10 clusters to the 14 of PAC.EXE, which gives the chain
        // of 24. Linking 5 back to 3 leaves 2, 3, 4 and 5 reachable and strands 6 to 11, six lost
        // clusters in one chain. Cluster 4000 is out of range because 2847 clusters numbered from
        // 2 end at 2848.
        std::function<void(std::string&)> damage;
        // Sector 3 lies in the first FAT, but the message counts the 18 sectors of both copies.
        // Sectors 34 and 35 are clusters 3 and 4 of F1.BIN, and sector 2000 lies behind the last
        // file, in free space.
        std::vector<SectorMark> marks;
        // An image cut at byte 26212 holds 51 whole sectors and 100 bytes of the next. The partial
        // sector counts as missing, hence 2880 - 51 = 2829, and clusters 20 to 26 of PAC.EXE are
        // the seven that cannot be read.
        std::vector<Finding> findings;
    };
    const Case cases[] = {
        {"a whole volume", [](std::string&) {}, {}, {}},
        {"a cluster DOS marked bad in free space",
         [](std::string& i) { PutEntry(i, 300, 0xFF7); },
         {},
         {}},
        {"the second FAT copy apart from the first",
         [](std::string& i) {
             // Only the second copy is changed, and both entries are free in the first. The
             // message counts the two but describes just the lower one, so the value put into 101
             // does not appear in it.
             PutFat12Entry(i, kSecondFat, 100, 0xFFF);
             PutFat12Entry(i, kSecondFat, 101, 0x234);
         },
         {},
         {{kFatCopies,
           "FAT copy 2 differs from the first in 2 entries, starting at cluster 100 (free in the "
           "first copy, end of chain in copy 2)",
           {}}}},
        {"the second copy's media byte",
         [](std::string& i) { PutFat12Entry(i, kSecondFat, 0, 0xFF8); },
         {},
         {{kFatCopies,
           "FAT copy 2 differs from the first in 1 entry, starting with its reserved entries (the "
           "media byte)",
           {}}}},
        {"a file's chain run on into another's",
         [](std::string& i) { PutEntry(i, 11, 13); },
         {},
         {{kSize, "F1.BIN: a chain of 24 clusters for 5000 bytes, which take 10", {"F1.BIN"}},
          {kSharedClusters,
           "F1.BIN and GAMES/PAC.EXE share 14 clusters, from cluster 13",
           {"F1.BIN", "GAMES/PAC.EXE"}}}},
        {"a chain that loops",
         [](std::string& i) { PutEntry(i, 5, 3); },
         {},
         {{kChain,
           "F1.BIN: its chain loops back to cluster 3, after 4 of the 10 clusters its 5000 "
           "bytes take",
           {"F1.BIN"}},
          {kLostClusters,
           "6 clusters in use that no file or folder owns (lost clusters, in 1 chain)",
           {}}}},
        {"a chain past the volume's end",
         [](std::string& i) { PutEntry(i, 5, 4000); },
         {},
         {{kChain,
           "F1.BIN: its chain runs to cluster 4000, outside the volume's clusters 2 to 2848, "
           "after 4 of the 10 clusters its 5000 bytes take",
           {"F1.BIN"}},
          {kLostClusters,
           "6 clusters in use that no file or folder owns (lost clusters, in 1 chain)",
           {}}}},
        {"a chain cut short",
         [](std::string& i) { PutEntry(i, 6, 0xFFF); },
         {},
         {{kSize, "F1.BIN: a chain of 5 clusters for 5000 bytes, which take 10", {"F1.BIN"}},
          {kLostClusters,
           "5 clusters in use that no file or folder owns (lost clusters, in 1 chain)",
           {}}}},
        {"a folder's chain into a free cluster",
         [](std::string& i) { PutEntry(i, 12, 0x7FF); },
         {},
         {{kChain,
           "GAMES/: its chain ends early at a free cluster, after 2 clusters",
           {"GAMES/"}}}},
        {"lost clusters in two chains",
         [](std::string& i) {
             PutEntry(i, 200, 0xFFF);
             // 300 leads to 301, so these two count as one chain and 200 as another: three
             // clusters, two chains.
             PutEntry(i, 300, 301);
             PutEntry(i, 301, 0xFFF);
         },
         {},
         {{kLostClusters,
           "3 clusters in use that no file or folder owns (lost clusters, in 2 chains)",
           {}}}},
        {"a flux reader's filler in two clusters of a file",
         [](std::string& i) {
             // Clusters 15 and 20 both lie in PAC.EXE's chain of 13 to 26, with readable ones
             // between them, so the count has to cover the whole chain.
             FillSector(i, SectorOf(15), kFiller);
             FillSector(i, SectorOf(20), kFiller);
         },
         {},
         {{kUnreadable,
           "GAMES/PAC.EXE: 2 of 14 clusters unreadable (2 sectors filled with -=[BAD SECTOR]=-)",
           {"GAMES/PAC.EXE"}}}},
        {"a sector nearly all filler is data",
         [](std::string& i) {
             FillSector(i, SectorOf(15), kFiller);
             // A single byte at the end of the sector breaks the pattern. A test of just the start
             // of the sector would wrongly report it as unreadable.
             i[SectorOf(15) * 512 + 511] = 'x';
         },
         {},
         {}},
        {"the dump's marks in the FAT, the root, a file and free space",
         [](std::string&) {},
         {Marked(3, SectorDamage::kDataError), Marked(kRootSector + 1, SectorDamage::kUnavailable),
          Marked(SectorOf(3), SectorDamage::kDataError),
          Marked(SectorOf(4), SectorDamage::kUnavailable), Marked(2000, SectorDamage::kDataError)},
         {{kUnreadable,
           "the FAT: 1 of 18 sectors unreadable (1 sector read with a data error)",
           {}},
          {kUnreadable,
           "the root directory: 1 of 14 sectors unreadable (1 sector not in the dump)",
           {}},
          {kUnreadable,
           "F1.BIN: 2 of 10 clusters unreadable (1 sector read with a data error, 1 sector not "
           "in the dump)",
           {"F1.BIN"}},
          {kUnreadable, "free space: 1 cluster unreadable (1 sector read with a data error)", {}}}},
        {"a sector both marked and filled counts once",
         [](std::string& i) { FillSector(i, SectorOf(13), kFiller); },
         {Marked(SectorOf(13), SectorDamage::kDataError)},
         {{kUnreadable,
           "GAMES/PAC.EXE: 1 of 14 clusters unreadable (1 sector read with a data error)",
           {"GAMES/PAC.EXE"}}}},
        {"an image cut after its last file: only free space is missing",
         [](std::string& i) { i.resize((SectorOf(26) + 1) * 512); },
         {},
         {{kGeometry,
           "the image holds 29696 bytes of the volume's 1474560 (its boot sector's geometry): "
           "2822 sectors are missing at its end",
           {}}}},
        {"an image cut in a file",
         [](std::string& i) { i.resize(SectorOf(20) * 512 + 100); },
         {},
         {{kGeometry,
           "the image holds 26212 bytes of the volume's 1474560 (its boot sector's geometry): "
           "2829 sectors are missing at its end",
           {}},
          {kUnreadable,
           "GAMES/PAC.EXE: 7 of 14 clusters unreadable (7 sectors past the image's end)",
           {"GAMES/PAC.EXE"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string image = whole_;
        c.damage(image);
        // The copy was made after the last case, so the damages do not add up.
        EXPECT_EQ(Check(image, c.marks), c.findings);
    }
}

// A DOS name that two entries of one folder hold is damage: DOS reaches only the first, though
// every chain holds. Each such name is one finding, in the root and in a folder alike.
TEST_F(VolumeCheckTest, ADosNameTwoEntriesOfAFolderHoldIsAFinding) {
    // Uses the two host files that the fixture's set-up left in the scratch folder, which is why
    // they are not written again here.
    const ShellResult made = RunShell(
        "cd " + Quote(scratch_.path()) +
        " && mformat -C -f 1440 -i D.IMA :: && mcopy -i D.IMA f1 ::A.BIN && mcopy -i D.IMA f1 "
        "::B.BIN && mmd -i D.IMA ::GAMES && mcopy -i D.IMA pac ::GAMES/X.EXE && mcopy -i D.IMA "
        "pac ::GAMES/Y.EXE && mcopy -i D.IMA pac ::GAMES/Z.EXE");
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string whole = scratch_.Read("D.IMA");
    const auto findings = [](const std::string& image) {
        MemoryImage bytes(Bytes(image));
        // Unlike the fixture's Check, this runs the whole check from the image alone, so the names
        // changed in its directories reach the findings.
        const Result<DisketteCheck> checked = CheckDiskette(bytes, {});
        EXPECT_TRUE(checked) << checked.message();
        return checked ? checked->findings : std::vector<Finding>{};
    };
    // The undamaged image must give nothing first, so that the findings below can come only from
    // the renaming.
    EXPECT_EQ(findings(whole), std::vector<Finding>{});
    std::string named_twice = whole;
    // These are the names as stored, eight and three characters padded with blanks. The files hold
    // nothing but the letters a and p, so the search can only hit a directory entry.
    for (const char* other : {"B       BIN", "Y       EXE", "Z       EXE"}) {
        const std::size_t at = named_twice.find(other);
        ASSERT_NE(at, std::string::npos) << other;
        // One letter is replaced by one letter, so the image keeps its size and no chain is
        // touched. B.BIN becomes a second A.BIN, while Y.EXE and Z.EXE become X.EXE.
        named_twice.replace(at, 1, other[0] == 'B' ? "A" : "X");
    }
    // The three entries named X.EXE give a single finding with their count, not one for each pair.
    const std::vector<Finding> expected = {
        {FindingKind::kDuplicateName,
         "A.BIN: 2 entries of the root folder have its DOS name, and DOS reaches only the first",
         {"A.BIN"}},
        {FindingKind::kDuplicateName,
         "GAMES/X.EXE: 3 entries of GAMES/ have its DOS name, and DOS reaches only the first",
         {"GAMES/X.EXE"}},
    };
    EXPECT_EQ(findings(named_twice), expected);
}

}  // namespace
}  // namespace tvl::fat
