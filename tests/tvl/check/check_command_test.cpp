// `tvl check` on a 1.44M diskette made by mtools (F1.BIN, the folder GAMES and GAMES/PAC.EXE
// in it), damaged as old diskettes are, with fsck.fat -n as the judge of what is damaged and
// what is whole; a flux reader's filler and an ImageDisk dump's data-error sectors named by
// the file they fall in, bare and inside a zip; the JSON; and the sources it cannot read.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/disk_images.hpp"
#include "support/fat_edits.hpp"
#include "support/sector_dumps.hpp"
#include "support/shell_in_folder.hpp"

namespace {

using namespace tavello::testing;

constexpr std::size_t kFirstFat = 512;
constexpr std::size_t kSecondFat = 512 + 9 * 512;
constexpr std::size_t kDataSector = 33;
constexpr std::size_t SectorOf(std::uint32_t cluster) { return kDataSector + cluster - 2; }

void PutEntry(std::string& image, std::uint32_t unit, std::uint32_t value) {
    PutFat12Entry(image, kFirstFat, unit, value);
    PutFat12Entry(image, kSecondFat, unit, value);
}

class CheckCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        scratch_.Put("f1", std::string(5000, 'a'));
        scratch_.Put("pac", std::string(7000, 'p'));
        const ShellResult made =
            In("mformat -C -f 1440 -i W.IMA :: && mcopy -i W.IMA f1 ::F1.BIN && "
               "mmd -i W.IMA ::GAMES && mcopy -i W.IMA pac ::GAMES/PAC.EXE");
        ASSERT_EQ(made.status, 0) << made.err;
        whole_ = scratch_.Read("W.IMA");
    }

    ShellResult In(const std::string& command) const {
        return tavello::testing::In(scratch_, command);
    }
    ShellResult Check(const std::string& arguments) const { return In(Tvl("check " + arguments)); }

    ScratchFolder scratch_;
    std::string whole_;
};

TEST_F(CheckCommandTest, DamagedWhereFsckFatSaysDamagedAndWholeWhereItSaysWhole) {
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        bool damaged;
    };
    const Case cases[] = {
        {"as mtools made it", [](std::string&) {}, false},
        {"a free cluster DOS marked bad", [](std::string& i) { PutEntry(i, 300, 0xFF7); }, false},
        {"FAT copies that differ", [](std::string& i) { PutFat12Entry(i, kSecondFat, 100, 0xFFF); },
         true},
        {"FAT copies whose media bytes differ",
         [](std::string& i) { PutFat12Entry(i, kSecondFat, 0, 0xFF8); }, true},
        {"a file's chain crossed into another's", [](std::string& i) { PutEntry(i, 11, 13); },
         true},
        {"a folder's chain crossed into a file's", [](std::string& i) { PutEntry(i, 12, 13); },
         true},
        {"a file's chain that loops", [](std::string& i) { PutEntry(i, 5, 3); }, true},
        {"a folder's chain that loops on itself", [](std::string& i) { PutEntry(i, 12, 12); },
         true},
        {"a chain past the volume's end", [](std::string& i) { PutEntry(i, 5, 4000); }, true},
        {"a chain into a free cluster", [](std::string& i) { PutEntry(i, 6, 0); }, true},
        {"a chain shorter than its file", [](std::string& i) { PutEntry(i, 6, 0xFFF); }, true},
        {"lost clusters",
         [](std::string& i) {
             PutEntry(i, 200, 201);
             PutEntry(i, 201, 0xFFF);
         },
         true},
        {"an image cut short", [](std::string& i) { i.resize(200000); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string image = whole_;
        c.damage(image);
        scratch_.Put("D.IMA", image);
        const ShellResult fsck = In("fsck.fat -n D.IMA");
        ASSERT_TRUE(fsck.status == 0 || fsck.status == 1) << fsck.out << fsck.err;
        // The judge first, so that a case that no longer damages shows as such.
        EXPECT_EQ(fsck.status == 1, c.damaged) << fsck.out;
        const ShellResult check = Check("D.IMA");
        EXPECT_EQ(check.status, c.damaged ? 1 : 0) << check.out << check.err;
        EXPECT_EQ(check.out.ends_with(c.damaged ? ")\n" : "D.IMA: FAT12 1.44M diskette, whole\n"),
                  true)
            << check.out;
    }
}

TEST_F(CheckCommandTest, UnreadableSectorsAreNamedByTheFileTheyFallIn) {
    // A flux reader's filler in two of PAC.EXE's clusters, and a raw image's copy of it.
    std::string filled = whole_;
    FillSector(filled, SectorOf(15), "-=[BAD SECTOR]=-");
    FillSector(filled, SectorOf(20), "-=[BAD SECTOR]=-");
    scratch_.Put("FILLED.IMA", filled);
    // An ImageDisk dump with two sectors of PAC.EXE read with a data error and one of F1.BIN's
    // not read at all, bare and as a member of a zip.
    scratch_.Put("DUMP.IMD", ImageDiskFile(whole_, 80, 2, 18,
                                           {{SectorOf(13), ImdRecord::kDataError},
                                            {SectorOf(26), ImdRecord::kCompressedDataError},
                                            {SectorOf(2), ImdRecord::kUnavailable}}));
    ASSERT_EQ(In("zip -q dumps.zip DUMP.IMD").status, 0);
    const std::string dump_findings =
        "F1.BIN: 1 of 10 clusters unreadable (1 sector not in the dump)\n"
        "GAMES/PAC.EXE: 2 of 14 clusters unreadable (2 sectors read with a data error)\n";
    const struct {
        const char* source;
        std::string out;
    } cases[] = {
        {"FILLED.IMA",
         "GAMES/PAC.EXE: 2 of 14 clusters unreadable (2 sectors filled with -=[BAD SECTOR]=-)\n"
         "FILLED.IMA: FAT12 1.44M diskette, damaged (1 finding)\n"},
        {"DUMP.IMD", dump_findings + "DUMP.IMD: FAT12 1.44M diskette, damaged (2 findings)\n"},
        {"dumps.zip/DUMP.IMD",
         dump_findings + "dumps.zip/DUMP.IMD: FAT12 1.44M diskette, damaged (2 findings)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const ShellResult check = Check(c.source);
        EXPECT_EQ(check.status, 1) << check.err;
        EXPECT_EQ(check.out, c.out);
    }
    // The filler is data to the file system: fsck.fat, which reads no file, calls it whole.
    EXPECT_EQ(In("fsck.fat -n FILLED.IMA").status, 0);
}

TEST_F(CheckCommandTest, JsonListsEachFindingWithItsKindAndPaths) {
    std::string image = whole_;
    PutEntry(image, 11, 13);
    PutEntry(image, 200, 0xFFF);
    scratch_.Put("D.IMA", image);
    const ShellResult check = Check("--json D.IMA");
    EXPECT_EQ(check.status, 1) << check.err;
    const nlohmann::json findings = nlohmann::json::parse(check.out);
    EXPECT_EQ(findings, nlohmann::json::parse(R"json([
                {"kind": "size", "message": "F1.BIN: a chain of 24 clusters for 5000 bytes, which take 10",
                 "paths": ["F1.BIN"]},
                {"kind": "shared_clusters",
                 "message": "F1.BIN and GAMES/PAC.EXE share 14 clusters, from cluster 13",
                 "paths": ["F1.BIN", "GAMES/PAC.EXE"]},
                {"kind": "lost_clusters",
                 "message": "1 cluster in use that no file or folder owns (lost clusters, in 1 chain)",
                 "paths": []}])json"));
    const ShellResult whole = Check("W.IMA --json");
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(whole.out, "[]\n");
}

TEST_F(CheckCommandTest, ASourceItCannotReadIsStatusTwo) {
    scratch_.Put("notes.txt", "not a diskette\n");
    const struct {
        const char* source;
        const char* message;
    } cases[] = {
        {"missing.img", "tvl check: missing.img: no such file or folder\n"},
        {"notes.txt", "tvl check: notes.txt: not a FAT diskette image"},
        // The root folder is a mount point wherever the tests run.
        {"/",
         "tvl check: /: a mounted file system, whose sectors tvl cannot see; check the "
         "diskette's image or its drive\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const ShellResult check = Check(c.source);
        EXPECT_EQ(check.status, 2);
        EXPECT_EQ(check.out, "");
        EXPECT_TRUE(check.err.starts_with(c.message)) << check.err;
    }
}

}  // namespace
