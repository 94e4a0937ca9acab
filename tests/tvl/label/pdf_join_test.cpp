// Joining the drawing's own documents: pages in order, the first document's information kept,
// a sound file by qpdf's check; what is not such a document is refused, not half joined.
#include "label/pdf_join.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "label/label_draw.hpp"
#include "label/label_layout.hpp"
#include "label/label_stock.hpp"
#include "label_samples.hpp"
#include "support/captured_run.hpp"
#include "support/disk_images.hpp"

namespace tvl::label {
namespace {

using testing::Names;
using testing::Record;

// A document of one sheet holding the labels of the diskette `name`.
std::string Drawn(const std::string& name, const char* stock = "disk35-letter") {
    RenderOptions options;
    options.stock = *ChooseStock(stock);
    const Result<LabelDocuments> drawn =
        DrawLabels(LayOutLabels(Record(name, 3, {}), Names(3)), options);
    EXPECT_TRUE(drawn) << drawn.message();
    return !drawn || drawn->empty() ? std::string() : drawn->front();
}

// What the tool printed, the test failing when it did not end with status 0.
std::string ToolOutput(const std::vector<std::string>& argv) {
    const tavello::testing::ToolRun run = tavello::testing::RunTool(argv);
    EXPECT_EQ(run.code, 0) << argv[0] << ": " << run.err;
    return run.out;
}

TEST(PdfJoinTest, PagesFollowInOrderInOneSoundDocument) {
    const tavello::testing::ScratchFolder scratch;
    std::string joined;
    int writes = 0;
    PdfJoiner joiner([&](std::string_view bytes) {
        joined.append(bytes);
        ++writes;
        return true;
    });
    // Pages of two sizes: each page keeps its own.
    for (const char* name : {"FIRST", "SECOND"}) ASSERT_TRUE(joiner.Add(Drawn(name)));
    ASSERT_TRUE(joiner.Add(Drawn("THIRD", "disk525-cont")));
    ASSERT_TRUE(joiner.Finish());
    // A document reaches the output in one write, however many objects it has, and the table
    // in one more.
    EXPECT_EQ(writes, 4);
    const std::string path = scratch.path() + "/joined.pdf";
    std::ofstream(path, std::ios::binary) << joined;

    ToolOutput({"qpdf", "--check", path});
    const std::string info = ToolOutput({"pdfinfo", "-f", "1", "-l", "3", path});
    EXPECT_NE(info.find("Pages:           3\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Title:           Diskette labels"), std::string::npos) << info;
    EXPECT_NE(info.find("Page    1 size:  612 x 792"), std::string::npos) << info;
    EXPECT_EQ(info.find("Page    3 size:  612 x 792"), std::string::npos) << info;
    for (int page = 1; page <= 3; ++page) {
        const std::string text = ToolOutput(
            {"pdftotext", "-f", std::to_string(page), "-l", std::to_string(page), path, "-"});
        const char* expected = page == 1 ? "FIRST" : page == 2 ? "SECOND" : "THIRD";
        EXPECT_NE(text.find(expected), std::string::npos) << "page " << page << ": " << text;
    }
}

TEST(PdfJoinTest, RefusesWhatIsNotAWholeDocumentOfTheDrawing) {
    const std::string good = Drawn("GOOD");
    const std::size_t page = good.find("/Type /Page ");
    ASSERT_NE(page, std::string::npos);
    std::string nested = good;
    nested.replace(page, 11, "/Type /Pages");
    // A page whose parent is no object of the document (object 0 never is one), its length
    // kept so that the table still finds every object: found only as the objects are joined.
    const std::size_t parent = good.find("/Parent 1 0 R");
    ASSERT_NE(parent, std::string::npos);
    std::string unknown = good;
    unknown.replace(parent, 13, "/Parent 0 0 R");
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"nothing", ""},
        {"not a PDF", "hello, world\n"},
        {"cut short", good.substr(0, good.size() - 40)},
        {"a second table appended", good + "trailer\n<< /Prev 9 >>\nstartxref\n0\n%%EOF\n"},
        {"a page tree within the tree", nested},
        {"a reference to an object it lacks", unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t written = 0;
        PdfJoiner joiner([&written](std::string_view bytes) {
            written += bytes.size();
            return true;
        });
        const Status joined = joiner.Add(c.bytes);
        ASSERT_FALSE(joined);
        EXPECT_EQ(joined.kind(), FailureKind::kBadContent);
        EXPECT_EQ(written, 0u);
    }
    // An output that fails stops the joining with a message.
    PdfJoiner failing([](std::string_view) { return false; });
    const Status joined = failing.Add(good);
    ASSERT_FALSE(joined);
    EXPECT_EQ(joined.kind(), FailureKind::kCannotWrite);
}

}  // namespace
}  // namespace tvl::label
