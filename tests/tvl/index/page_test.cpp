/*
 * Checks the HTML page of a diskette catalog, first the helpers that turn text and counts into
 * page text, then the finished page in a headless browser. The browser tests build diskettes by
 * hand, pass them through PageWriter into index.html in a scratch folder, and read back the DOM,
 * the script log or a screenshot. A query reaches the page either in the URL fragment, with a new
 * browser run for each, or as key presses in one session, which also shows what one query leaves
 * behind for the next. Without a headless browser these tests are skipped.
 */
#include "index/page.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/disk_images.hpp"
#include "support/headless_browser.hpp"

namespace tvl::index {
namespace {

using tavello::testing::ScratchFolder;

TEST(PageTextTest, MakesOutsideTextSafeAsPageText) {
    struct Case {
        const char* what;
        std::string text;
        std::string page;
    };
    // In the last row 0x82 and 0xE9 do not form UTF-8, so they are read in the PC code page as é
    // and Θ and come out as UTF-8. The escape literals are split before the B because B is a hex
    // digit and would otherwise become part of the \x escape.
    const Case cases[] = {
        {"plain text stays", "GAMES 1987", "GAMES 1987"},
        {"markup is text", "<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"quotes cannot end an attribute", "a\"b'c", "a&quot;b&#39;c"},
        {"a character reference is text", "&amp;", "&amp;amp;"},
        {"a control character is its PC glyph",
         "A\x1b"
         "B",
         "A\xe2\x86\x90"
         "B"},
        {"a byte that is not UTF-8 is a PC character", "\x82t\xe9", "\xc3\xa9t\xce\x98"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PageText(c.text), c.page);
    }
}

TEST(PageTextTest, GroupsCountsByThousands) {
    EXPECT_EQ(GroupedCount(0), "0");
    EXPECT_EQ(GroupedCount(999), "999");
    EXPECT_EQ(GroupedCount(1204), "1,204");
    EXPECT_EQ(GroupedCount(1000000), "1,000,000");
}

// The name is what follows the last slash. With no slash rfind gives npos, and npos + 1 wraps to
// 0, so the whole path is the name. The name has to be taken before the path is moved from.
TreeEntry File(std::string path, std::uint64_t size = 100, std::string long_name = {}) {
    TreeEntry entry;
    entry.name = path.substr(path.rfind('/') + 1);
    entry.path = std::move(path);
    entry.size = size;
    entry.date = "1987-03-01";
    entry.time = "12:30:00";
    entry.attributes = "A";
    entry.long_name = std::move(long_name);
    return entry;
}

// A folder's path ends in a slash, which would leave File's name empty, so the slash is cut off
// before the last part is taken: GAMES/ARCADE/ becomes GAMES/ARCADE and then ARCADE.
TreeEntry Folder(std::string path) {
    TreeEntry entry = File(std::move(path), 0);
    entry.folder = true;
    entry.name = entry.path.substr(0, entry.path.size() - 1);
    entry.name = entry.name.substr(entry.name.rfind('/') + 1);
    return entry;
}

// Four diskettes, one of them made of hostile text, written as a page into a scratch folder.
class PageInBrowserTest : public ::testing::Test {
  protected:
    // The skip returns from SetUp, and GoogleTest then leaves the test body out, so no test sees a
    // folder without its page.
    void SetUp() override {
        if (tavello::testing::HeadlessBrowser().empty())
            GTEST_SKIP() << "no headless Chromium (tools/deps installs chromium-headless-shell)";
        Diskette games;
        games.image = "collection/games.zip/g.img";
        games.name = "GAMES";
        games.comments = {"Arcade and adventure", "Shareware, 1986"};
        games.format = "FAT12 720K in zip";
        games.bytes = 737280;
        games.sha1 = "e4efb0f54bdc8cdc15e6c1dc354671f358378f74";
        games.damage = 0;
        games.status = "ok";
        games.entries = {File("GOLF.EXE"),        File("GOLF.DAT"),
                         File("SNAKE.BAS"),       Folder("GAMES/"),
                         Folder("GAMES/ARCADE/"), File("GAMES/ARCADE/PAC.EXE", 40000),
                         File("GAMES/README.TXT")};
        Diskette tools;
        tools.image = "tools.img";
        tools.name = "TOOLS";
        tools.master = true;
        tools.entries = {File("FORMAT.COM"), File("Long file name.txt", 7, "Long file name.txt")};
        // File took the long name from the path. Setting the DOS name afterwards gives an entry
        // whose two names differ, so that a query for LONGFI~1 can be told from one for the long
        // name.
        tools.entries[1].name = "LONGFI~1.TXT";
        // Each text field carries markup that would leave a trace if it were written raw: a
        // changed title, an element closed too early or a bold X. The tests look for those traces
        // in the DOM.
        Diskette hostile;
        hostile.image = "evil\"<x>.img";
        hostile.name = "<script>document.title='pwned'</script>";
        hostile.comments = {"<img src=x onerror=\"document.title='pwned'\">"};
        hostile.entries = {File("</li></ul><b>X")};
        hostile.status = "refused: </p><script>document.title='pwned'</script>";
        Diskette letters;
        letters.image = "letters.img";
        letters.name = "LETTERS 1987";
        letters.comments = {"Correspondence"};
        letters.entries = {File("LETTER1.DOC")};
        PageWriter page("Diskettes of <catalog>");
        // The order of these calls is the order in which the tests expect the shown images.
        for (const Diskette* diskette : {&games, &tools, &hostile, &letters}) page.Add(*diskette);
        folder_.Put("index.html", page.Finish());
    }

    std::string Page() const { return folder_.File("index.html"); }

    ScratchFolder folder_;
};

// The text of the element with id `id` in a dumped DOM.
std::string ElementText(const std::string& dom, const std::string& id) {
    const std::size_t at = dom.find("id=\"" + id + "\"");
    if (at == std::string::npos) return {};
    const std::size_t start = dom.find('>', at) + 1;
    return dom.substr(start, dom.find('<', start) - start);
}

TEST_F(PageInBrowserTest, TheFragmentFiltersTheDiskettesAndSaysHowManyAreShown) {
    const std::string games = "collection/games.zip/g.img";
    struct Case {
        const char* what;
        const char* fragment;
        std::vector<std::string> shown;
        const char* count;
    };
    // The fragments are percent-encoded: #q=*.c%3Fm is the query *.c?m, which covers FORMAT.COM
    // and so finds tools.img. The pac query matches only through GAMES/ARCADE/PAC.EXE, two folders
    // down.
    const Case cases[] = {
        {"no query shows every diskette",
         "",
         {games, "tools.img", "evil\"<x>.img", "letters.img"},
         "4 diskettes"},
        {"a whole file name", "#q=GOLF.EXE", {games}, "1 of 4 diskettes"},
        {"part of a name, any case, a folder's file too", "#q=pac", {games}, "1 of 4 diskettes"},
        {"DOS wildcards", "#q=*.c%3Fm", {"tools.img"}, "1 of 4 diskettes"},
        {"a comment, any case", "#q=correspondence", {"letters.img"}, "1 of 4 diskettes"},
        {"a diskette name", "#q=letters%201987", {"letters.img"}, "1 of 4 diskettes"},
        {"the DOS name of a file shown by its long name",
         "#q=LONGFI~1",
         {"tools.img"},
         "1 of 4 diskettes"},
        {"part of a long name with blanks", "#q=file%20NAME", {"tools.img"}, "1 of 4 diskettes"},
        {"hostile text is searched as text",
         "#q=%3Cscript%3E",
         {"evil\"<x>.img"},
         "1 of 4 diskettes"},
        {"nothing matches", "#q=NOSUCH.ZIP", {}, "0 of 4 diskettes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const tavello::testing::BrowserRun run = tavello::testing::DumpDom(Page(), c.fragment);
        ASSERT_EQ(run.error, "");
        // Filtering hides diskettes but keeps them in the DOM, so all four are found here whatever
        // the query.
        EXPECT_EQ(tavello::testing::AllImages(run.dom).size(), 4u);
        EXPECT_EQ(tavello::testing::ShownImages(run.dom), c.shown);
        EXPECT_EQ(ElementText(run.dom, "count"), c.count);
        EXPECT_EQ(tavello::testing::ScriptErrors(run.log), std::vector<std::string>());
        // Hostile text never ran as script nor became markup.
        EXPECT_EQ(run.dom.find("pwned</title>"), std::string::npos);
        EXPECT_EQ(run.dom.find("<b>X"), std::string::npos);
        // The escaped text has to be present, or the two checks above would also pass on a page
        // that had dropped the hostile diskette.
        EXPECT_NE(run.dom.find("&lt;script&gt;document.title="), std::string::npos);
    }
}

TEST_F(PageInBrowserTest, AMatchingFileIsMarkedAndTheFoldersAroundItOpened) {
    const tavello::testing::BrowserRun run = tavello::testing::DumpDom(Page(), "#q=PAC.EXE");
    ASSERT_EQ(run.error, "");
    const std::size_t file = run.dom.find("\tPAC.EXE</li>");
    ASSERT_NE(file, std::string::npos);
    // A file's row is its size, date and name with tabs between them. Going back from the name to
    // the nearest <li gives the start of its own row, where the class shows the mark.
    const std::size_t item = run.dom.rfind("<li", file);
    EXPECT_EQ(run.dom.substr(item, file - item), "<li class=\"hit\">40000\t1987-03-01");
    // The diskette's tree, GAMES/ and GAMES/ARCADE/ are open; GOLF.EXE is not marked.
    const std::size_t disk = run.dom.rfind("<article", file);
    std::size_t open = 0;
    // Walks the details tags between the start of the diskette's article and the file, and looks
    // for the open attribute inside each tag only. When no tag is left, find gives npos, which is
    // not below file, and the loop ends.
    for (std::size_t at = disk; (at = run.dom.find("<details", at)) < file; ++at)
        open += run.dom.substr(at, run.dom.find('>', at) - at).find(" open") != std::string::npos;
    EXPECT_EQ(open, 3u);
    EXPECT_NE(run.dom.find("<li>100\t1987-03-01\tGOLF.EXE</li>"), std::string::npos);
    EXPECT_EQ(tavello::testing::ScriptErrors(run.log), std::vector<std::string>());
}

// Keys pressed through the browser's input, as a keyboard sends them: '/' puts the cursor in
// the box without typing itself there, each key typed filters, and a new query unmarks the
// files and folds the folders the one before it opened.
TEST_F(PageInBrowserTest, SlashPutsTheCursorInTheBoxAndEachKeyFilters) {
    tavello::testing::BrowserSession page("file://" + Page());
    ASSERT_EQ(page.error(), "");
    // With nothing focused the active element is the body, whose id is empty, so an empty answer
    // means that the cursor is in no box.
    const auto in_box = [&] { return page.Evaluate("document.activeElement.id"); };
    EXPECT_EQ(in_box(), "");
    page.PressKey("/", "Slash", 191, "/");
    EXPECT_EQ(in_box(), "q");
    EXPECT_EQ(page.Evaluate("q.value"), "");

    page.Type("pac");
    EXPECT_EQ(page.Evaluate("document.getElementById('count').textContent"), "1 of 4 diskettes");
    EXPECT_EQ(page.Evaluate("location.hash"), "#q=pac");
    // Gives the names of the marked files, each being the text after the last tab of its row,
    // followed by the number of open details elements.
    const std::string state =
        "[...document.querySelectorAll('li.hit')].map(e => e.textContent.split('\t').pop())"
        ".concat([...document.querySelectorAll('details[open]')].length)";
    // PAC.EXE marked; the tree, GAMES/ and ARCADE/ opened.
    EXPECT_EQ(page.Evaluate(state), nlohmann::json::parse(R"(["PAC.EXE", 3])"));
    // Three Backspaces take back the three letters of pac, so the next query is typed into an
    // empty box.
    for (int i = 0; i < 3; ++i) page.PressKey("Backspace", "Backspace", 8, "");
    page.Type("GOLF.EXE");
    // Only GOLF.EXE marked, in the root: the tree open, GAMES/ and ARCADE/ folded again.
    EXPECT_EQ(page.Evaluate(state), nlohmann::json::parse(R"(["GOLF.EXE", 1])"));
    // In the box, '/' is a character of the query.
    page.PressKey("/", "Slash", 191, "/");
    EXPECT_EQ(page.Evaluate("q.value"), "GOLF.EXE/");
    EXPECT_EQ(page.error(), "");
}

// A query naming more files than a reader looks through shows the diskettes that hold them and
// says how many names matched, but marks none and opens no folder; 1,000 are still marked.
TEST(PageMarksTest, AQueryNamingMoreThanAThousandFilesMarksNone) {
    if (tavello::testing::HeadlessBrowser().empty())
        GTEST_SKIP() << "no headless Chromium (tools/deps installs chromium-headless-shell)";
    Diskette big;
    big.image = "big.img";
    big.name = "BIG";
    big.entries = {Folder("SUB/")};
    // The loop runs to 1000 inclusive and makes 1,001 files, F0000 to F1000. A name such as
    // SUB/F0000.BAS takes 14 bytes with its ending zero and fits the buffer.
    for (int i = 0; i <= 1000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "SUB/F%04d.BAS", i);
        big.entries.push_back(File(name));
    }
    Diskette small;
    small.image = "small.img";
    small.name = "SMALL";
    small.entries = {File("EXTRA.BAS")};
    PageWriter writer("Two diskettes");
    writer.Add(big);
    writer.Add(small);
    ScratchFolder folder;
    folder.Put("index.html", writer.Finish());
    const std::string page = folder.File("index.html");
    const std::string state =
        "[document.getElementById('count').textContent, "
        "document.querySelectorAll('li.hit').length, "
        "document.querySelectorAll('details[open]').length]";

    struct Case {
        const char* fragment;
        const char* count;
        std::size_t marked;
    };
    // f0* covers F0000 to F0999, exactly the 1,000 names that are still marked, and leaves out
    // F1000. *.bas adds that one and EXTRA.BAS on the other diskette, which makes 1,002.
    const Case cases[] = {
        {"#q=f0*", "1 of 2 diskettes", 1000},
        {"#q=*.bas", "2 of 2 diskettes; 1,002 names match, too many to mark", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fragment);
        const tavello::testing::BrowserRun run = tavello::testing::DumpDom(page, c.fragment);
        ASSERT_EQ(run.error, "");
        EXPECT_EQ(ElementText(run.dom, "count"), c.count);
        std::size_t marked = 0;
        for (std::size_t at = 0; (at = run.dom.find("<li class=\"hit\"", at)) != std::string::npos;
             ++at)
            ++marked;
        EXPECT_EQ(marked, c.marked);
        EXPECT_EQ(tavello::testing::ScriptErrors(run.log), std::vector<std::string>());
    }

    // Typed key by key: the marks and folders of the query before are taken back when the
    // next one names too many.
    tavello::testing::BrowserSession session("file://" + page);
    ASSERT_EQ(session.error(), "");
    session.PressKey("/", "Slash", 191, "/");
    // f1000 names one file in SUB/, so one row is marked and two details are open, the tree and
    // SUB/. Four Backspaces then leave f, which is in all 1,001 names on the big diskette and in
    // none on the small one.
    session.Type("f1000");
    EXPECT_EQ(session.Evaluate(state), nlohmann::json::parse(R"(["1 of 2 diskettes", 1, 2])"));
    for (int i = 0; i < 4; ++i) session.PressKey("Backspace", "Backspace", 8, "");
    EXPECT_EQ(session.Evaluate(state),
              nlohmann::json::parse(
                  R"(["1 of 2 diskettes; 1,001 names match, too many to mark", 0, 0])"));
    EXPECT_EQ(session.error(), "");
}

TEST_F(PageInBrowserTest, WithoutScriptEverythingIsShownAndTheBoxIsHidden) {
    folder_.Put("plain.html", tavello::testing::WithoutScript(folder_.Read("index.html")));
    const tavello::testing::BrowserRun run =
        tavello::testing::DumpDom(folder_.File("plain.html"), "#q=GOLF.EXE");
    ASSERT_EQ(run.error, "");
    // The browser's message about the policy proves that the script was really blocked. Without it
    // the checks below could pass on a page whose script had run.
    EXPECT_NE(run.log.find("Content Security Policy"), std::string::npos);
    EXPECT_EQ(tavello::testing::ShownImages(run.dom).size(), 4u);
    EXPECT_NE(run.dom.find("<form id=\"search\" role=\"search\" hidden"), std::string::npos);
    // The count is already in the written page, so it reads correctly with no script to fill it
    // in.
    EXPECT_EQ(ElementText(run.dom, "count"), "4 diskettes");
}

TEST_F(PageInBrowserTest, TheScreenshotIsNotBlank) {
    const std::string png = folder_.File("page.png");
    const tavello::testing::BrowserRun run = tavello::testing::Screenshot(Page(), png, 1000, 700);
    ASSERT_EQ(run.error, "");
    // The header, the cards, their text: far more than the one colour of a blank page.
    EXPECT_GT(tavello::testing::PngColours(png), 20);
}

}  // namespace
}  // namespace tvl::index
