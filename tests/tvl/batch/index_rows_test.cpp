#include "batch/index_rows.hpp"

#include <gtest/gtest.h>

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

    row.dat_columns = false;
    EXPECT_EQ(IndexDiskette(row, {}).dat_status, "");

    image::DirListing listing;
    fat::RootEntry file;
    file.name = "GOLF.EXE";
    file.size = 4000;
    file.date = static_cast<std::uint16_t>((7 << 9) | (3 << 5) | 1);  // 1987-03-01
    file.time = static_cast<std::uint16_t>((12 << 11) | (30 << 5));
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

}  // namespace
}  // namespace tvl::batch
