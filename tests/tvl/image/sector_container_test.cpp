// ImageDisk, TeleDisk and CopyQM images decoded by the helper's children, one kept running per
// thread: image after image in one thread, a damaged image that crashes its child between
// them costing itself alone, more images than one child decodes, and several threads at once;
// every image's sectors those of the raw diskette dsktrans made it from. A crash of a child
// that decoded other images first is the image's failure only once a fresh child crashes too.
// Damaged dumps give their sectors as the dump holds them, each sector it records as read with
// an error or without data marked.
#include "image/sector_container.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/disk_images.hpp"
#include "support/sector_dumps.hpp"
#include "support/shell_in_folder.hpp"

namespace tvl::image {
namespace {

using namespace tavello::testing;

struct Container {
    const char* file;
    SectorContainer kind;
    const char* raw;  // the raw image it was made from; null for a damaged one
};

class SectorContainerTest : public ::testing::Test {
  protected:
    // Before any thread looks for it: the helper is found on PATH from the tests' folder.
    static void SetUpTestSuite() {
        const char* path = std::getenv("PATH");  // NOLINT(concurrency-mt-unsafe)
        const std::string with = std::string(TVL_DSK_FOLDER) + ":" + (path ? path : "");
        ::setenv("PATH", with.c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
    }

    void SetUp() override {
        MakeDiskette(scratch_.File("A.IMA"), 360, {{"README.TXT", 3000}}, "ALPHA");
        MakeDiskette(scratch_.File("B.IMA"), 1440, {{"DATA.BIN", 40000}}, "BETA");
        const ShellResult made =
            In(scratch_,
               "(dsktrans -otype imd A.IMA a.imd && dsktrans -otype tele B.IMA b.td0 && "
               "dsktrans -otype copyqm A.IMA a.cqm && dsktrans -otype imd B.IMA b.imd && "
               "head -c 300 a.cqm > cut.cqm) >/dev/null 2>&1");
        ASSERT_EQ(made.status, 0) << made.err;
    }

    // Decodes the container and checks what came of it.
    void Check(const Container& c) const {
        SCOPED_TRACE(c.file);
        const Result<DecodedSectors> sectors = DecodeSectors(c.kind, scratch_.Read(c.file));
        if (c.raw == nullptr) {
            ASSERT_FALSE(sectors);
            EXPECT_EQ(sectors.message().find(std::string("not a readable ") +
                                             ContainerName(c.kind) + " image ("),
                      0u)
                << sectors.message();
            return;
        }
        ASSERT_TRUE(sectors) << sectors.message();
        EXPECT_TRUE(sectors->bytes == scratch_.Read(c.raw));
        EXPECT_TRUE(sectors->marks.empty());
    }

    ScratchFolder scratch_;
};

constexpr Container kAImd{"a.imd", SectorContainer::kImageDisk, "A.IMA"};
constexpr Container kBImd{"b.imd", SectorContainer::kImageDisk, "B.IMA"};
constexpr Container kBTd0{"b.td0", SectorContainer::kTeleDisk, "B.IMA"};
constexpr Container kACqm{"a.cqm", SectorContainer::kCopyQm, "A.IMA"};
// The decoding library crashes on it.
constexpr Container kCut{"cut.cqm", SectorContainer::kCopyQm, nullptr};

TEST_F(SectorContainerTest, ImageAfterImageADamagedOneFailingAlone) {
    for (const Container& c : {kAImd, kCut, kBTd0, kACqm, kCut, kCut, kBImd, kAImd}) Check(c);
}

TEST_F(SectorContainerTest, MoreImagesThanOneChildDecodes) {
    for (int i = 0; i < 600; ++i) {
        SCOPED_TRACE(i);
        Check(i % 2 == 0 ? kAImd : kACqm);
        if (HasFatalFailure() || HasNonfatalFailure()) return;
    }
}

TEST_F(SectorContainerTest, SeveralThreadsAtOnceEachWithItsOwnImages) {
    const std::vector<std::vector<Container>> threads = {
        {kAImd, kBTd0}, {kBImd, kACqm}, {kBTd0, kCut, kAImd}, {kACqm, kBImd}};
    std::vector<std::thread> running;
    for (const std::vector<Container>& images : threads) {
        running.emplace_back([this, &images] {
            for (int i = 0; i < 30; ++i) Check(images[static_cast<std::size_t>(i) % images.size()]);
        });
    }
    for (std::thread& t : running) t.join();
}

TEST_F(SectorContainerTest, ACrashAfterOtherImagesIsTriedAgainInAFreshChild) {
    // The stand-in answers once per child: every image is decoded all the same.
    std::filesystem::create_directory(scratch_.File("fake"));
    std::filesystem::copy_file(TAVELLO_SOURCE_DIR "/tests/support/fake_tvl_dsk.sh",
                               scratch_.File("fake/tvl-dsk"));
    const char* path = std::getenv("PATH");  // NOLINT(concurrency-mt-unsafe)
    const std::string before = path ? path : "";
    ::setenv("PATH", (scratch_.File("fake") + ":" + before).c_str(),
             1);  // NOLINT(concurrency-mt-unsafe)
    // A thread of its own looks the helper up afresh.
    std::thread([] {
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const Result<DecodedSectors> sectors = DecodeSectors(SectorContainer::kImageDisk, "x");
            ASSERT_TRUE(sectors) << sectors.message();
            EXPECT_EQ(sectors->bytes, "SECTORS");
        }
    }).join();
    ::setenv("PATH", before.c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
}

// A 360K diskette whose data sectors from 20 on each hold a byte of their own, so that a
// sector given back in the wrong place shows.
class DamagedDumpTest : public SectorContainerTest {
  protected:
    static constexpr std::size_t kSector = 512;
    void SetUp() override {
        SectorContainerTest::SetUp();
        raw_ = scratch_.Read("A.IMA");
        for (std::size_t s = 20; s < raw_.size() / kSector; ++s)
            raw_.replace(s * kSector, kSector, kSector, static_cast<char>(s));
    }
    // The raw image as a dump holding no data for these sectors gives it.
    std::string Blanked(std::initializer_list<std::size_t> sectors) const {
        std::string expected = raw_;
        for (const std::size_t s : sectors) expected.replace(s * kSector, kSector, kSector, '\0');
        return expected;
    }
    static fat::SectorMark Mark(std::size_t sector, fat::SectorDamage damage) {
        return {sector * kSector, kSector, damage};
    }
    std::string raw_;
};

TEST_F(DamagedDumpTest, ImageDiskRecordsBecomeMarks) {
    using enum ImdRecord;
    constexpr fat::SectorDamage kError = fat::SectorDamage::kDataError;
    constexpr fat::SectorDamage kNone = fat::SectorDamage::kUnavailable;
    struct Case {
        const char* what;
        std::map<std::size_t, ImdRecord> records;
        std::vector<fat::SectorMark> marks;
        std::initializer_list<std::size_t> blank;  // sectors read as zeros
    };
    const Case cases[] = {
        {"every record normal", {}, {}, {}},
        {"compressed and deleted records are whole", {{20, kCompressed}, {21, kDeleted}}, {}, {}},
        {"read with a data error, as stored, compressed and deleted",
         {{20, kDataError}, {33, kCompressedDataError}, {700, kDeletedDataError}},
         {Mark(20, kError), Mark(33, kError), Mark(700, kError)},
         {}},
        {"no data recorded", {{25, kUnavailable}}, {Mark(25, kNone)}, {25}},
        {"left out of its track, the last sector of the diskette too",
         {{40, kMissing}, {719, kMissing}},
         {Mark(40, kNone), Mark(719, kNone)},
         {40, 719}},
        {"the boot sector's track damaged after it",
         {{1, kDataError}, {2, kUnavailable}},
         {Mark(1, kError), Mark(2, kNone)},
         {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result<DecodedSectors> decoded =
            DecodeSectors(SectorContainer::kImageDisk, ImageDiskFile(raw_, 40, 2, 9, c.records));
        ASSERT_TRUE(decoded) << decoded.message();
        EXPECT_EQ(decoded->marks, c.marks);
        EXPECT_TRUE(decoded->bytes == Blanked(c.blank));
    }
}

TEST_F(DamagedDumpTest, TeleDiskFlagsBecomeMarks) {
    scratch_.Put("P.IMA", raw_);
    ASSERT_EQ(In(scratch_, "dsktrans -otype tele P.IMA p.td0 >/dev/null 2>&1").status, 0);
    const std::string td0 =
        WithTeleDiskFlags(scratch_.Read("p.td0"), {{30, kTeleCrcError}, {31, kTeleNoData}});
    ASSERT_FALSE(td0.empty());
    const Result<DecodedSectors> decoded = DecodeSectors(SectorContainer::kTeleDisk, td0);
    ASSERT_TRUE(decoded) << decoded.message();
    EXPECT_EQ(decoded->marks,
              (std::vector<fat::SectorMark>{Mark(30, fat::SectorDamage::kDataError),
                                            Mark(31, fat::SectorDamage::kUnavailable)}));
    EXPECT_TRUE(decoded->bytes == Blanked({31}));
}

}  // namespace
}  // namespace tvl::image
