// ImageDisk, TeleDisk and CopyQM images decoded by the helper's children, one kept running per
// thread: image after image in one thread, a damaged image that crashes its child between
// them costing itself alone, more images than one child decodes, and several threads at once;
// every image's sectors those of the raw diskette dsktrans made it from. A crash of a child
// that decoded other images first is the image's failure only once a fresh child crashes too.
#include "image/sector_container.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/disk_images.hpp"

namespace tvl {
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
            RunShell("cd " + Quote(scratch_.path()) +
                     " && (dsktrans -otype imd A.IMA a.imd && dsktrans -otype tele B.IMA b.td0 && "
                     "dsktrans -otype copyqm A.IMA a.cqm && dsktrans -otype imd B.IMA b.imd && "
                     "head -c 300 a.cqm > cut.cqm) >/dev/null 2>&1");
        ASSERT_EQ(made.status, 0) << made.err;
    }

    // Decodes the container and checks what came of it.
    void Check(const Container& c) const {
        SCOPED_TRACE(c.file);
        const Result<std::string> sectors = DecodeSectors(c.kind, scratch_.Read(c.file));
        if (c.raw == nullptr) {
            ASSERT_FALSE(sectors);
            EXPECT_EQ(sectors.message().find(std::string("not a readable ") +
                                             ContainerName(c.kind) + " image ("),
                      0u)
                << sectors.message();
            return;
        }
        ASSERT_TRUE(sectors) << sectors.message();
        EXPECT_TRUE(*sectors == scratch_.Read(c.raw));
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
            const Result<std::string> sectors = DecodeSectors(SectorContainer::kImageDisk, "x");
            ASSERT_TRUE(sectors) << sectors.message();
            EXPECT_EQ(*sectors, "SECTORS");
        }
    }).join();
    ::setenv("PATH", before.c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
}

}  // namespace
}  // namespace tvl
