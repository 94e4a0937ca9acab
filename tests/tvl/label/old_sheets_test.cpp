// The sheets an earlier, longer run left beside an SVG or PNG output, as `tvl label`, `tvl
// batch` and `tvl SOURCE` take them away: a sheet tvl drew goes; a file of a sheet's name that
// this run reads or writes, or that tvl did not draw, stays with every byte it had.
#include "label/old_sheets.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/child_process.hpp"
#include "support/disk_images.hpp"
#include "support/text.hpp"

namespace tvl::label {
namespace {

namespace fs = std::filesystem;
using tavello::testing::ScratchFolder;

constexpr const char* kCatalog = "image,name,master\ntwo.img,Two,n\n";

tavello::testing::CapturedRun Tvl(const ScratchFolder& folder, const std::vector<std::string>& args,
                                  const std::string& keys = {}) {
    return tavello::testing::RunProgram(TVL_EXECUTABLE, args, folder.path(), keys, 60);
}

// A sheet as a run of tvl draws it, in `extension`'s format: drawn once.
std::string DrawSheet(const std::string& extension) {
    const ScratchFolder folder;
    tavello::testing::MakeDiskette(folder.File("two.img"), 360, {{"A.TXT", 9}});
    folder.Put("c.csv", kCatalog);
    const tavello::testing::CapturedRun run =
        Tvl(folder, {"batch", "c.csv", "-o", "s." + extension});
    EXPECT_EQ(run.exit.code, 0) << run.err;
    return folder.Read("s." + extension);
}
const std::string& SheetTvlDrew(const std::string& extension) {
    static const std::string svg = DrawSheet("svg");
    static const std::string png = DrawSheet("png");
    return extension == "svg" ? svg : png;
}

struct SheetCase {
    const char* what;
    // Puts the case's files beside two.img and c.csv, which lists it.
    std::function<void(const ScratchFolder&)> make;
    std::vector<std::string> args;
    std::string keys;  // for tavello, when the run is `tvl SOURCE`
    int status;
    std::vector<std::string> gone;  // every other file the case put keeps its bytes
    std::vector<std::pair<std::string, std::string>> written;  // files of the run: first bytes
};

void PrintTo(const SheetCase& c, std::ostream* os) { *os << c.what; }

class OldSheetsTest : public ::testing::TestWithParam<SheetCase> {};

// An entry as the comparison sees it: a link by what it names, a file by its bytes.
std::string Entry(const fs::path& path) {
    if (fs::is_symlink(path)) return "link to " + fs::read_symlink(path).string();
    return tavello::testing::ReadBytes(path.string());
}

TEST_P(OldSheetsTest, TakesAwayOnlyTheSheetsTvlDrewThatTheRunNeitherReadsNorWrites) {
    const SheetCase& c = GetParam();
    const ScratchFolder folder;
    tavello::testing::MakeDiskette(folder.File("two.img"), 360, {{"A.TXT", 9}});
    folder.Put("c.csv", kCatalog);
    c.make(folder);
    std::map<std::string, std::string> before;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.path()))
        before[entry.path().filename().string()] = Entry(entry.path());

    const tavello::testing::CapturedRun run = Tvl(folder, c.args, c.keys);
    EXPECT_EQ(run.exit.code, c.status) << run.err;
    for (const std::string& name : c.gone) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder.File(name)))) << name;
        before.erase(name);
    }
    for (const auto& [name, bytes] : before) EXPECT_EQ(Entry(folder.File(name)), bytes) << name;
    for (const auto& [name, first] : c.written)
        EXPECT_TRUE(folder.Read(name).starts_with(first)) << name;
}

std::vector<SheetCase> Cases() {
    const auto image_as = [](const std::string& name) {
        return [name](const ScratchFolder& f) { fs::copy_file(f.File("two.img"), f.File(name)); };
    };
    // Sheets tvl drew, each in the format of its name.
    const auto drawn = [](std::vector<std::string> names) {
        return [names](const ScratchFolder& f) {
            for (const std::string& name : names)
                f.Put(name, SheetTvlDrew(name.ends_with(".png") ? "png" : "svg"));
        };
    };
    const auto sheets = [](std::vector<std::pair<std::string, std::string>> files) {
        return [files](const ScratchFolder& f) {
            for (const auto& [name, bytes] : files) f.Put(name, bytes);
        };
    };
    return {
        {"the catalogue of the run stays",
         sheets({{"cat-2.png", kCatalog}}),
         {"batch", "cat-2.png", "-o", "cat.png"},
         "",
         0,
         {},
         {{"cat.png", "\x89PNG"}}},
        {"the diskette of the run stays",
         image_as("disk-2.png"),
         {"disk-2.png", "-o", "disk.png"},
         "xD\rn\r",
         0,
         {},
         {{"disk.png", "\x89PNG"}}},
        {"an image the catalogue lists stays",
         [](const ScratchFolder& f) {
             fs::copy_file(f.File("two.img"), f.File("lab-2.png"));
             f.Put("list.csv", "image,name,master\nlab-2.png,Lab,n\n");
         },
         {"batch", "list.csv", "-o", "lab.png"},
         "",
         0,
         {},
         {{"lab.png", "\x89PNG"}}},
        {"the report of the run stays",
         [](const ScratchFolder&) {},
         {"batch", "c.csv", "-o", "a.svg", "--report", "a-2.svg"},
         "",
         0,
         {},
         {{"a.svg", "<?xml"}, {"a-2.svg", "image,"}}},
        {"an SVG and a PNG of another program stay",
         sheets(
             {{"d-2.svg", "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n"},
              {"e-2.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\0')}}),
         {"batch", "c.csv", "-o", "d.svg"},
         "",
         0,
         {},
         {}},
        {"a sheet tvl drew that the catalogue lists stays",
         [](const ScratchFolder& f) {
             f.Put("q-2.svg", SheetTvlDrew("svg"));
             f.Put("list.csv", "image,name,master\ntwo.img,Two,n\nq-2.svg,Sheet,n\n");
         },
         {"batch", "list.csv", "-o", "q.svg"},
         "",
         1,  // the sheet is no diskette image: its row fails
         {},
         {{"q.svg", "<?xml"}}},
        {"a link of a sheet's name stays, and the sheet it names",
         [](const ScratchFolder& f) {
             f.Put("kept.svg", SheetTvlDrew("svg"));
             fs::create_symlink("kept.svg", f.File("k-2.svg"));
         },
         {"batch", "c.csv", "-o", "k.svg"},
         "",
         0,
         {},
         {}},
        {"the sheets tvl drew go: tvl batch",
         drawn({"l-2.svg", "l-3.svg", "l-x.svg", "l-03.svg"}),
         {"batch", "c.csv", "-o", "l.svg"},
         "",
         0,
         {"l-2.svg", "l-3.svg"},
         {{"l.svg", "<?xml"}}},
        {"the sheets tvl drew go: tvl SOURCE",
         drawn({"m-2.png", "m-9.png", "m-2.svg"}),
         {"two.img", "-o", "m.png"},
         "xTwo\rn\r",
         0,
         {"m-2.png", "m-9.png"},
         {{"m.png", "\x89PNG"}}},
        {"the sheets tvl drew go: tvl label",
         [drawn](const ScratchFolder& f) {
             drawn({"n-2.svg"})(f);
             // The work files of a run, which `tvl label` reads.
             const tavello::testing::CapturedRun run = Tvl(f, {"two.img"}, "xTwo\rn\r");
             EXPECT_EQ(run.exit.code, 0) << run.err;
         },
         {"label", "-o", "n.svg"},
         "",
         0,
         {"n-2.svg"},
         {{"n.svg", "<?xml"}}},
    };
}

INSTANTIATE_TEST_SUITE_P(Runs, OldSheetsTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<SheetCase>& param) {
                             return tavello::testing::TestName(param.param.what);
                         });

}  // namespace
}  // namespace tvl::label
