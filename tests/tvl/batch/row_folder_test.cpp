// The folder a row runs in: its line, then the image's file name made plain and kept short
// enough for any file system to make.
#include "batch/row_folder.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tvl::batch {
namespace {

TEST(RowFolderName, TheLineThenThePlainFileNameCutShort) {
    const std::string long_name = std::string(300, 'a') + ".img";
    const struct {
        const char* description;
        int line;
        std::string image;
        std::string folder;
    } cases[] = {
        {"the line in four digits and the file name", 7, "disks/GAMES.IMG", "0007-GAMES.IMG"},
        {"a longer line as it is", 123456, "a.img", "123456-a.img"},
        {"an archive member by its own name", 12, "set.zip/inner/B.IMG", "0012-B.IMG"},
        {"blanks and accents made plain", 3, "my disk \xC3\xA9.img", "0003-my_disk___.img"},
        {"a member name longer than a folder's name may be", 2, "set.zip/" + long_name,
         "0002-" + std::string(kRowFolderImageName, 'a')},
        {"no file name", 9, "", "0009"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        CatalogRow row;
        row.line = c.line;
        row.image = c.image;
        EXPECT_EQ(RowFolderName(row), c.folder);
    }
}

}  // namespace
}  // namespace tvl::batch
