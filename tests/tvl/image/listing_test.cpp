// The listing of a diskette's bytes: bytes of another format are named by it, whether or not
// they would also pass for a FAT volume (a container's header over a raw image's boot sector).
#include "image/listing.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/disk_images.hpp"

namespace tvl::image {
namespace {

TEST(DisketteListing, BytesOfAnotherFormatAreNamedByIt) {
    const tavello::testing::ScratchFolder scratch;
    const std::string path = scratch.File("base.img");
    tavello::testing::MakeDiskette(path, 1440, {{"FILE.TXT", 2000}});
    const std::string base = tavello::testing::ReadBytes(path);
    const struct {
        const char* head;
        std::size_t length;
        const char* error;
    } cases[] = {
        {"IMD 1.18: ", 10, "an ImageDisk (IMD) image, not a raw sector image of a diskette"},
        {"TD\0", 3, "a Teledisk (TD0) image, not a raw sector image of a diskette"},
        {"HXCPICFE", 8, "an HxC floppy emulator (HFE) image"},
        {"EXTENDED CPC DSK File", 21, "an extended CPC DSK image"},
        {"\x1f\x8b\x08", 3, "a gzip-compressed file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        std::string bytes = base;
        bytes.replace(0, c.length, std::string(c.head, c.length));
        fat::MemoryImage image(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        const Result<DirListing> read = ReadDisketteImage(image, false);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.kind(), FailureKind::kOtherFormat);
        EXPECT_NE(read.message().find(c.error), std::string::npos) << read.message();
    }
    fat::MemoryImage whole(
        std::span(reinterpret_cast<const std::uint8_t*>(base.data()), base.size()));
    const Result<DirListing> read = ReadDisketteImage(whole, false);
    ASSERT_TRUE(read.ok()) << read.message();
    EXPECT_EQ(read->names, std::vector<std::string>{"FILE.TXT"});
}

}  // namespace
}  // namespace tvl::image
