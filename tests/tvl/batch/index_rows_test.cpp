/*
 * Checks how a report row and a diskette's listing turn into what the index shows. The first test
 * fills a ReportRow and a root listing by hand and reads the converted fields back. The second
 * makes a diskette image in a scratch folder, reads it twice with one flag changed, and compares
 * the trees by path: the whole tree where the contents could be read, the root alone otherwise.
 */
#include "batch/index_rows.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "directory/dir_stage.hpp"
#include "support/disk_images.hpp"

namespace tvl::batch {
namespace {

TEST(IndexRowsTest, ARowIsShownWithItsCommentsDamageAndDatMatchAndItsRootAsItsTree) {
    ReportRow row;
    row.image = "set.zip/g.img";
    row.name = "GAMES";
    row.master = true;
    row.comments[0] = "Arcade";
    row.comments[2] = "after an empty line";
    row.format = "FAT12 720K in zip";
    row.bytes = 737280;
    row.sha1 = "e4efb0f54bdc8cdc15e6c1dc354671f358378f74";
    row.dat_columns = true;
    row.dat_game = "Quest of the Ages (1987)";
    row.dat_status = "matched";
    row.damage = 2;
    const index::Diskette shown = IndexDiskette(row, {});
    EXPECT_EQ(shown.image, "set.zip/g.img");
    EXPECT_TRUE(shown.master);
    // The lines up to the last one used, the empty one between kept.
    EXPECT_EQ(shown.comments, (std::vector<std::string>{"Arcade", "", "after an empty line"}));
    EXPECT_EQ(shown.bytes, 737280u);
    EXPECT_EQ(shown.status, "ok");
    EXPECT_EQ(shown.damage, 2);
    EXPECT_EQ(shown.dat_game, "Quest of the Ages (1987)");
    EXPECT_EQ(shown.dat_status, "matched");

    // The row's dat_status still says "matched"; turning the columns off is enough to blank it.
    row.dat_columns = false;
    EXPECT_EQ(IndexDiskette(row, {}).dat_status, "");

    image::DirListing listing;
    fat::RootEntry file;
    file.name = "GOLF.EXE";
    file.size = 4000;
    file.date = static_cast<std::uint16_t>((7 << 9) | (3 << 5) | 1);  // 1987-03-01
    // The hour starts at bit 11 and the minutes at bit 5. The low five bits, seconds in steps of
    // two, stay 0 and show as :00.
    file.time = static_cast<std::uint16_t>((12 << 11) | (30 << 5));
    // 0x20 for archive plus 0x01 for read-only, shown as RA.
    file.attributes = 0x21;
    fat::RootEntry folder;
    folder.name = "GAMES";
    folder.directory = true;
    folder.attributes = 0x10;
    listing.entries = {file, folder};
    const std::vector<index::TreeEntry> tree = RootTree(listing);
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[0].path, "GOLF.EXE");
    EXPECT_EQ(tree[0].date, "1987-03-01");
    EXPECT_EQ(tree[0].time, "12:30:00");
    EXPECT_EQ(tree[0].attributes, "RA");
    EXPECT_EQ(tree[1].path, "GAMES/");
    EXPECT_TRUE(tree[1].folder);
}

std::vector<std::string> Paths(const std::vector<index::TreeEntry>& tree) {
    std::vector<std::string> paths;
    paths.reserve(tree.size());
    for (const index::TreeEntry& entry : tree) paths.push_back(entry.path);
    return paths;
}

// The page and `tvl find` show a diskette's whole tree where its folders can be read, and its
// root where they cannot: a listing read without the diskette's bytes, as a mounted folder's is.
TEST(IndexRowsTest, ADisketteShowsItsWholeTreeElseItsRoot) {
    const tavello::testing::ScratchFolder scratch;
    const std::string image = scratch.File("tree.img");
    tavello::testing::MakeTreeDiskette(image, 1440);

    // The last flag is the only difference from the second read below, and WholeContents has a
    // value only where it is set.
    Result<image::DirListing> read = directory::ReadDiskette({image, true, false, true});
    ASSERT_TRUE(read) << read.message();
    const std::optional<contents::VolumeContents> whole = WholeContents(*read);
    ASSERT_TRUE(whole.has_value());
    const std::vector<std::string> tree = Paths(DisketteTree(*read, whole));
    EXPECT_EQ(tree, Paths(WholeTree(whole->tree)));
    // A file inside a folder, which a root listing could not give.
    EXPECT_NE(std::find(tree.begin(), tree.end(), "GAMES/SECRET.DAT"), tree.end());

    Result<image::DirListing> root_only = directory::ReadDiskette({image, true, false, false});
    ASSERT_TRUE(root_only) << root_only.message();
    EXPECT_FALSE(WholeContents(*root_only).has_value());
    // The root is taken from the first read, so this also shows that both reads agree on it.
    EXPECT_EQ(Paths(DisketteTree(*root_only, std::nullopt)), Paths(RootTree(*read)));
}

}  // namespace
}  // namespace tvl::batch
