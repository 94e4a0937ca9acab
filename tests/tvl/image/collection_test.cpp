// The name a catalogue row gets: from the volume label, the boot sector's label or the file
// name, mended where tavello's name field would refuse it, the change said.
#include "image/collection.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/disk_images.hpp"

namespace tvl::image {
namespace {

TEST(CatalogName, FromTheLabelsElseTheFileNameMendedWhereRefused) {
    const struct {
        const char* description;
        std::string volume_label;  // PC characters
        std::string boot_label;
        std::string file_name;  // UTF-8
        std::string name;       // UTF-8
        std::string mended;     // "" when the name stands as it is
    } cases[] = {
        {"the volume label first", "GAMES", "OTHER", "disk1.img", "GAMES", ""},
        {"the boot label without one", "", "TOOLS", "disk1.img", "TOOLS", ""},
        {"NO NAME is no boot label", "", "NO NAME", "letters 1987.img", "LETTERS 1987", ""},
        {"the file name in capitals, its extension dropped", "", "", "kq1.dsk.ima", "KQ1.DSK", ""},
        {"a PC character of the label, as UTF-8",
         "\x8E"
         "RGER",
         "", "x.img", "\xC3\x84RGER", ""},
        {"an accented file name", "", "", "caf\xC3\xA9.img", "CAF\xC3\xA9", ""},
        {"too long", "", "", "averyveryverylongdiskname.img", "AVERYVERYVERYLONG",
         "the name \"AVERYVERYVERYLONGDISKNAME\" (more than 17 characters) became "
         "\"AVERYVERYVERYLONG\""},
        {"a double quote the field refuses", "", "", "say \"hi\".img", "SAY _HI_",
         R"(the name "SAY "HI"" (a character the name field refuses) became "SAY _HI_")"},
        {"a control character",
         "A\x01"
         "B",
         "", "x.img", "A_B",
         "the name \"A\xE2\x98\xBA"
         "B\" (a character the name field refuses) became \"A_B\""},
        {"a character no PC has, shown as the file names it", "", "", "disk\xE2\x82\xAC.img",
         "DISK_",
         "the name \"DISK\xE2\x82\xAC\" (a character the PC character set lacks) became "
         "\"DISK_\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        DirListing listing;
        listing.volume_label = c.volume_label;
        listing.boot_label = c.boot_label;
        std::string mended;
        EXPECT_EQ(CatalogName(listing, c.file_name, mended), c.name);
        EXPECT_EQ(mended, c.mended);
    }
}

// A path given that is not there is named in the words every command of tvl uses for it, not
// in the system's ("No such file or directory").
TEST(CollectImages, APathThatIsNotThereIsNamed) {
    const Collection collection = CollectImages({"no-such-folder", "no-such.img"}, ".");
    EXPECT_TRUE(collection.images.empty());
    EXPECT_EQ(collection.problems,
              (std::vector<std::string>{"no-such-folder: no such file or folder",
                                        "no-such.img: no such file or folder"}));
}

// Asked for the checksums, the walk keeps each image's listing with the sums of its bytes, so
// that a match need not read the image again; not asked, it keeps none. (An archive's members,
// read by the module tvl loads, are summed alike in the tests of tvl match.)
TEST(CollectImages, ImagesToldWithTheirChecksumsKeepTheirListing) {
    using namespace tavello::testing;
    const ScratchFolder scratch;
    std::filesystem::create_directories(scratch.File("set/sub"));
    MakeDiskette(scratch.File("set/a.img"), 720, {{"A.TXT", 10}});
    MakeDiskette(scratch.File("set/sub/b.img"), 360, {{"B.TXT", 20}});
    const ShellResult sha1 =
        RunShell("cd " + Quote(scratch.path()) + " && sha1sum set/a.img set/sub/b.img");
    ASSERT_EQ(sha1.status, 0) << sha1.err;
    const std::string a_sha1 = sha1.out.substr(0, 40);
    const std::string b_sha1 = sha1.out.substr(sha1.out.find('\n') + 1, 40);

    const Collection summed =
        CollectImages({scratch.File("set")}, scratch.path(), {.checksums = true, .jobs = 1});
    ASSERT_EQ(summed.images.size(), 2u);
    EXPECT_EQ(summed.images[0].path, "set/a.img");
    EXPECT_EQ(summed.images[1].path, "set/sub/b.img");
    const struct {
        const CollectedImage& image;
        std::uint64_t bytes;
        const std::string& sha1;
    } kept[] = {{summed.images[0], 737280, a_sha1}, {summed.images[1], 368640, b_sha1}};
    for (const auto& k : kept) {
        SCOPED_TRACE(k.image.path);
        ASSERT_TRUE(k.image.listing.has_value());
        EXPECT_EQ(k.image.listing->sums.bytes, k.bytes);
        EXPECT_EQ(k.image.listing->sums.sha1, k.sha1);
        EXPECT_EQ(k.image.listing->sums.crc32.size(), 8u);
        EXPECT_EQ(k.image.listing->names.size(), 1u);
    }

    const Collection told = CollectImages({scratch.File("set")}, scratch.path());
    ASSERT_EQ(told.images.size(), 2u);
    for (const CollectedImage& image : told.images) EXPECT_FALSE(image.listing.has_value());
}

}  // namespace
}  // namespace tvl::image
