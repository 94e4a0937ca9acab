// `tvl batch --html FOLDER` through the tvl executable on images made by mtools: the page and a
// picture of every label, searched in headless Chromium, and no file the batch reads replaced.
#include "index/index_folder.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "label/label_layout.hpp"
#include "support/disk_images.hpp"
#include "support/headless_browser.hpp"

namespace tvl::index {
namespace {

namespace fs = std::filesystem;
using namespace tavello::testing;

TEST(IndexFolderTest, APictureIsTheLabelAloneAndItsTextTheLabelsLines) {
    const Result<label::LabelStock> stock = label::ChooseStock("disk35-a4");
    ASSERT_TRUE(stock);
    const label::LabelStock picture = PictureStock(*stock);
    EXPECT_EQ(picture.PerSheet(), 1);
    EXPECT_EQ(picture.sheet_width, stock->label_width);
    EXPECT_EQ(picture.sheet_height, stock->label_height);
    EXPECT_EQ(picture.padding, stock->padding);

    label::Label one;
    one.heading = "GAMES   2 FILES";
    one.body = {
        "GOLF.EXE     \x01"
        "BC",
        "", "Arcade"};
    // The PC glyphs in UTF-8, the empty line inside kept, the empty ones after the last dropped.
    EXPECT_EQ(LabelText(one),
              "GAMES   2 FILES\nGOLF.EXE     \xe2\x98\xba"
              "BC\n\nArcade");
}

int Status(const CapturedRun& run) { return run.exit.signaled ? -1 : run.exit.code; }

std::vector<std::string> Listed(const std::string& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class BatchIndexTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MakeDiskette(folder_.File("games.img"), 360,
                     {DisketteFile("GOLF.EXE", 4000), DisketteFile("SNAKE.BAS", 300)}, "GAMES");
        MakeDiskette(folder_.File("tools.img"), 720, {DisketteFile("FORMAT.COM", 9000)}, "TOOLS");
        folder_.Put("catalog.csv",
                    "image,name,master,comment 1\n"
                    "games.img,Games,n,Arcade <and> adventure\n"
                    "tools.img,Tools,y,Disk utilities\n"
                    "gone.img,Gone,n\n");
    }

    CapturedRun Batch(const std::vector<std::string>& options) const {
        std::vector<std::string> args = {"batch", "catalog.csv"};
        args.insert(args.end(), options.begin(), options.end());
        return RunProgram(TVL_EXECUTABLE, args, folder_.path());
    }

    ScratchFolder folder_;
};

TEST_F(BatchIndexTest, WritesThePageAndAPictureOfEveryLabel) {
    const CapturedRun run = Batch({"-o", "labels.pdf", "--html", "site"});
    EXPECT_EQ(Status(run), 1) << run.err;  // the missing image's row
    EXPECT_NE(run.out.find(", the index to site/index.html"), std::string::npos) << run.out;
    EXPECT_TRUE(folder_.Has("labels.pdf"));
    const std::vector<std::string> pictures = {"0002-1.svg", "0003-1.svg"};
    ASSERT_EQ(Listed(folder_.File("site/labels")), pictures);
    for (const std::string& picture : pictures) {
        SCOPED_TRACE(picture);
        const ShellResult drawn = RunShell(
            "rsvg-convert " + Quote(folder_.File("site/labels/" + picture)) + " >/dev/null");
        EXPECT_EQ(drawn.status, 0) << drawn.err;
    }
    if (HeadlessBrowser().empty()) GTEST_SKIP() << "no headless Chromium";
    const BrowserRun page = DumpDom(folder_.File("site/index.html"), "#q=*.bas");
    ASSERT_EQ(page.error, "");
    EXPECT_EQ(AllImages(page.dom),
              (std::vector<std::string>{"games.img", "tools.img", "gone.img"}));
    EXPECT_EQ(ShownImages(page.dom), std::vector<std::string>{"games.img"});
    EXPECT_EQ(ScriptErrors(page.log), std::vector<std::string>());
    // The label's picture, with its text as the alternative; the row without one says why.
    EXPECT_NE(page.dom.find("<img src=\"labels/0002-1.svg\" loading=\"lazy\""), std::string::npos);
    EXPECT_NE(page.dom.find("alt=\"GAMES "), std::string::npos);
    EXPECT_NE(page.dom.find("Arcade &lt;and&gt; adventure"), std::string::npos);
    EXPECT_NE(page.dom.find("image missing: gone.img"), std::string::npos);
}

// The tree of an item's folders in a dumped page: the summaries of the <details> open around
// the item that holds `text`, outermost first, and whether that item is marked.
struct AroundItem {
    std::vector<std::string> open_folders;
    bool marked = false;
};

AroundItem Around(const std::string& dom, const std::string& text) {
    AroundItem around;
    const std::size_t at = dom.find(text);
    if (at == std::string::npos) return around;
    const std::size_t item = dom.rfind("<li", at);
    around.marked = dom.substr(item, dom.find('>', item) - item).find("hit") != std::string::npos;
    // Walk back from the item: an end tag of details closes one, a start tag opens one.
    int closed = 0;
    for (std::size_t back = dom.rfind("details", at); back != std::string::npos && back > 0;
         back = dom.rfind("details", back - 1)) {
        if (dom[back - 1] == '/') {
            ++closed;
        } else if (dom[back - 1] == '<') {
            if (closed > 0) {
                --closed;
                continue;
            }
            const std::string tag = dom.substr(back, dom.find('>', back) - back);
            if (tag.find(" open") == std::string::npos) continue;
            const std::size_t summary = dom.find("<summary>", back) + 9;
            around.open_folders.insert(around.open_folders.begin(),
                                       dom.substr(summary, dom.find('<', summary) - summary));
        }
    }
    return around;
}

// With --html alone, no report asked for, the page holds every diskette's whole tree and the
// search finds a file two folders down, opening the folders around it.
TEST_F(BatchIndexTest, ThePageShowsAndSearchesEachDiskettesWholeTree) {
    MakeDiskette(folder_.File("deep.img"), 720,
                 {DisketteFile("README.TXT", 10), DisketteFile("GAMES", 0, true),
                  DisketteFile("GAMES/SPORT", 0, true)},
                 "DEEP");
    folder_.Put("GOLF.EXE", std::string(4321, 'g'));
    const ShellResult put =
        RunShell("cd " + Quote(folder_.path()) + " && mcopy -i deep.img GOLF.EXE ::GAMES/SPORT/");
    ASSERT_EQ(put.status, 0) << put.err;
    folder_.Put("deep.csv", "image,name\ndeep.img,Deep\ntools.img,Tools\n");
    const CapturedRun run =
        RunProgram(TVL_EXECUTABLE, {"batch", "deep.csv", "--html", "site"}, folder_.path());
    ASSERT_EQ(Status(run), 0) << run.err;
    const std::string page = folder_.Read("site/index.html");
    EXPECT_NE(page.find(">4321\t"), std::string::npos) << "the file's size in the tree";
    if (HeadlessBrowser().empty()) GTEST_SKIP() << "no headless Chromium";
    for (const char* fragment : {"#q=GOLF.EXE", "#q=golf"}) {
        SCOPED_TRACE(fragment);
        const BrowserRun shown = DumpDom(folder_.File("site/index.html"), fragment);
        ASSERT_EQ(shown.error, "");
        EXPECT_EQ(ScriptErrors(shown.log), std::vector<std::string>());
        EXPECT_EQ(AllImages(shown.dom), (std::vector<std::string>{"deep.img", "tools.img"}));
        EXPECT_EQ(ShownImages(shown.dom), std::vector<std::string>{"deep.img"});
        const AroundItem golf = Around(shown.dom, "\tGOLF.EXE");
        EXPECT_TRUE(golf.marked);
        ASSERT_EQ(golf.open_folders.size(), 3u);  // the tree, GAMES/ and SPORT/
        EXPECT_EQ(golf.open_folders[1], "GAMES/");
        EXPECT_EQ(golf.open_folders[2], "SPORT/");
    }
}

// An index folder that cannot be written to is a write failure, status 1, as any output is:
// told before any row runs when the folder itself is protected, else after the rows, with the
// labels written whole and the last line saying the index is not.
TEST_F(BatchIndexTest, AnIndexThatCannotBeWrittenIsAWriteFailureSaidSo) {
    folder_.Put("two.csv", "image,name\ngames.img,Games\ntools.img,Tools\n");
    // Root passes by a folder's mode: the batch runs without the powers that override it.
    const auto batch = [&] {
        std::vector<std::string> args = {"batch", "two.csv", "-o", "labels.pdf", "--html", "site"};
        if (::geteuid() != 0) return RunProgram(TVL_EXECUTABLE, args, folder_.path());
        args.insert(args.begin(),
                    {"--bounding-set", "-dac_override,-dac_read_search", TVL_EXECUTABLE});
        return RunProgram("/usr/bin/setpriv", args, folder_.path());
    };
    fs::create_directories(folder_.File("site"));
    fs::permissions(folder_.File("site"), fs::perms::owner_read | fs::perms::owner_exec);
    const CapturedRun before = batch();
    EXPECT_EQ(Status(before), 1) << before.err;
    EXPECT_EQ(before.err,
              "tvl batch: cannot write the index page: cannot create files in the folder site: "
              "Permission denied\n");
    EXPECT_FALSE(fs::exists(folder_.File("labels.pdf")));

    fs::permissions(folder_.File("site"), fs::perms::owner_all);
    fs::create_directories(folder_.File("site/labels"));
    fs::permissions(folder_.File("site/labels"), fs::perms::owner_read | fs::perms::owner_exec);
    const CapturedRun after = batch();
    fs::permissions(folder_.File("site/labels"), fs::perms::owner_all);
    EXPECT_EQ(Status(after), 1) << after.err;
    EXPECT_NE(after.err.find("tvl batch: cannot create files in the folder site/labels"),
              std::string::npos)
        << after.err;
    EXPECT_EQ(after.out,
              "tvl batch: 2 labels of 2 diskettes written to labels.pdf; the index could not be "
              "written to site/index.html\n");
    const std::string pdf = folder_.Read("labels.pdf");
    EXPECT_TRUE(pdf.starts_with("%PDF-"));
    EXPECT_NE(pdf.find("%%EOF", pdf.size() - 8), std::string::npos);
    EXPECT_FALSE(fs::exists(folder_.File("site/index.html")));
}

TEST_F(BatchIndexTest, NeverReplacesWhatTheBatchReads) {
    // The catalogue as the page, and an image where a label picture would go.
    fs::create_directories(folder_.File("in/labels"));
    folder_.Put("in/index.html", "image,name\ngames.img,Games\n");
    const CapturedRun page =
        RunProgram(TVL_EXECUTABLE, {"batch", "index.html", "--html", "."}, folder_.File("in"));
    EXPECT_EQ(Status(page), 2);
    EXPECT_NE(page.err.find("the index page ./index.html is the catalogue index.html"),
              std::string::npos)
        << page.err;
    EXPECT_EQ(folder_.Read("in/index.html"), "image,name\ngames.img,Games\n");

    // The catalogue left as the page is no page of a batch: without it the run reaches the
    // pictures.
    fs::remove(folder_.File("in/index.html"));
    fs::copy_file(folder_.File("games.img"), folder_.File("in/labels/0002-1.svg"));
    folder_.Put("in/catalog.csv", "image,name\nlabels/0002-1.svg,Games\n");
    const std::string image = folder_.Read("in/labels/0002-1.svg");
    const CapturedRun picture = RunProgram(
        TVL_EXECUTABLE, {"batch", "catalog.csv", "-o", "l.pdf", "--html", "."}, folder_.File("in"));
    EXPECT_NE(Status(picture), 0);
    EXPECT_NE(picture.err.find("the label picture ./labels/0002-1.svg is a file the batch reads"),
              std::string::npos)
        << picture.err;
    EXPECT_EQ(folder_.Read("in/labels/0002-1.svg"), image);
}

// The page replaces only a page an earlier batch wrote, or an empty file: a folder of the
// user's own holding an index.html of theirs keeps it, and nothing is written at all.
TEST_F(BatchIndexTest, ThePageReplacesOnlyAnEarlierPage) {
    const std::string mine =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<title>My site</title>\n";
    fs::create_directories(folder_.File("site"));
    folder_.Put("site/index.html", mine);
    const CapturedRun kept = Batch({"-o", "l.pdf", "--html", "site"});
    EXPECT_EQ(Status(kept), 2);
    EXPECT_EQ(kept.err,
              "tvl batch: cannot write the index: site/index.html is there already and is no "
              "index page of tvl batch, so it is left as it is: give the index another folder\n");
    EXPECT_EQ(folder_.Read("site/index.html"), mine);
    EXPECT_FALSE(folder_.Has("l.pdf"));
    EXPECT_FALSE(folder_.Has("site/labels"));

    const struct {
        const char* what;
        const char* folder;
        bool earlier_batch;
    } replaced[] = {
        {"a page an earlier batch wrote", "again", true},
        {"an empty file", "empty", false},
    };
    for (const auto& c : replaced) {
        SCOPED_TRACE(c.what);
        const std::string folder = c.folder;
        fs::create_directories(folder_.File(folder));
        if (c.earlier_batch) {
            ASSERT_EQ(Status(Batch({"-o", "l.pdf", "--html", folder})), 1);
        } else {
            folder_.Put(folder + "/index.html", "");
        }
        const CapturedRun run = Batch({"-o", "l.pdf", "--html", folder});
        EXPECT_EQ(Status(run), 1) << run.err;  // the row of gone.img
        EXPECT_TRUE(folder_.Read(folder + "/index.html").starts_with(kPageStart));
    }
}

}  // namespace
}  // namespace tvl::index
