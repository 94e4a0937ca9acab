// Drawing through the module tvl-draw.so, as tvl does: the request checked before anything is
// loaded, the module found beside the executable, a missing, broken or foreign module told in
// one clear line while text labels still work, and the drawing libraries loaded only by a run
// that draws (never by `tvl --version`, `tvl dir` or a text label).
#include "label/label_render.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "label/label_draw_loader.hpp"
#include "label_samples.hpp"
#include "platform/child_process.hpp"
#include "support/captured_run.hpp"
#include "support/disk_images.hpp"

namespace tvl::label {
namespace {

namespace fs = std::filesystem;
using tavello::testing::ScratchFolder;
using tavello::testing::WriteBytes;
using testing::Names;
using testing::NamesFile;
using testing::Record;
using testing::RecordFile;

// The libraries only drawing needs, as the dynamic loader names their files.
const std::regex kDrawingLibrary("tvl-draw|pango|cairo|glib|gobject|fontconfig|freetype|harfbuzz");

RenderOptions PdfOptions() {
    RenderOptions options;
    options.format = LabelFormat::kPdf;
    options.stock = *ChooseStock("disk35-letter");
    return options;
}

// 23 names at five to a line fill 5 lines, and the comment makes 6 of a label's 12, so this is a
// single label.
std::vector<Label> SampleLabels() {
    return LayOutLabels(Record("GAMES", 23, {"Arcade and adventure"}), Names(23));
}

TEST(RenderLabels, RefusesASkipPastTheSheetAndAnEmptyDocument) {
    RenderOptions options = PdfOptions();
    // The sheet has 9 places, so a skip of 8 still leaves the last one free and 9 is the first
    // value to be refused.
    options.skip = 9;
    const Result<LabelDocuments> past = RenderLabels(SampleLabels(), options);
    ASSERT_FALSE(past);
    EXPECT_EQ(past.kind(), FailureKind::kUsage);
    EXPECT_NE(past.message().find("holds 9 labels, so skip 0 to 8"), std::string::npos);
    // Back to a valid skip, so that the empty list is the only thing wrong with the next request.
    options.skip = 0;
    EXPECT_EQ(RenderLabels({}, options).message(), "there are no labels to draw");
}

TEST(DrawModulePlaces, BesideTheExecutableThenTheInstalledFolder) {
    const std::vector<std::string> places = DrawModulePlaces("/opt/suite/bin");
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0], "/opt/suite/bin/tvl-draw.so");
    // The pattern allows for library folders that differ between systems: lib, lib64 and
    // lib/x86_64-linux-gnu all match, since [^.]* also takes slashes.
    EXPECT_TRUE(
        std::regex_match(places[1], std::regex("/opt/suite/lib[^.]*/tavello/modules/tvl-draw.so")))
        << places[1];
}

TEST(LoadDrawModule, LoadsTheBuiltModuleAndDrawsThroughIt) {
    // The first place is missing, so the second is taken.
    const Result<const DrawModuleEntry*> load =
        LoadDrawModule({"/nonexistent/tvl-draw.so", TVL_DRAW_MODULE});
    ASSERT_TRUE(load) << load.message();
    // The Result holds a pointer to the module's entry, so the star unwraps the Result and the
    // arrow follows the pointer to the module's draw function.
    const Result<LabelDocuments> drawn = (*load)->draw(SampleLabels(), PdfOptions());
    ASSERT_TRUE(drawn) << drawn.message();
    ASSERT_EQ(drawn->size(), 1u);
    EXPECT_EQ(drawn->front().rfind("%PDF-", 0), 0u);
}

TEST(LoadDrawModule, SaysWhatIsWrongWithAMissingBrokenOrForeignModule) {
    ScratchFolder scratch;
    // This file exists but cannot be loaded, which sets it apart from a missing one: a missing
    // place is passed over, a broken one ends the search.
    const std::string garbage = scratch.File("tvl-draw.so");
    WriteBytes(garbage, "not a shared object\n");
    // The third row loads without trouble but has no tvl_draw_module symbol, so the message must
    // name both the file and the symbol.
    const struct {
        const char* what;
        std::vector<std::string> places;
        std::vector<std::string> in_message;
    } cases[] = {
        {"nowhere",
         {"/nonexistent/a/tvl-draw.so", "/nonexistent/b/tvl-draw.so"},
         {"tvl-draw.so", "/nonexistent/a", "/nonexistent/b"}},
        {"not a shared object", {garbage}, {garbage}},
        {"a shared object of something else",
         {TVL_OTHER_SHARED_OBJECT},
         {TVL_OTHER_SHARED_OBJECT, "tvl_draw_module"}},
        // A broken module is the answer: a good one further on is not taken instead.
        {"broken before a good one", {garbage, TVL_DRAW_MODULE}, {garbage}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Result<const DrawModuleEntry*> load = LoadDrawModule(c.places);
        ASSERT_FALSE(load);
        EXPECT_EQ(load.kind(), FailureKind::kNotInstalled);
        // tvl puts this message into a one-line error, so a line break inside it would split that
        // error.
        EXPECT_EQ(load.message().find('\n'), std::string::npos) << load.message();
        for (const std::string& part : c.in_message)
            EXPECT_NE(load.message().find(part), std::string::npos) << load.message();
    }
}

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Takes the whole command, program first. A run that cannot start or does not end in time is
// reported here, so callers need only look at the status and the two streams.
Outcome RunIn(const std::string& folder, const std::vector<std::string>& argv) {
    const tavello::testing::CapturedRun run = tavello::testing::RunCaptured(argv, folder, "", 60);
    EXPECT_EQ(run.error, "");
    EXPECT_FALSE(run.timed_out);
    return {run.exit.signaled ? -1 : run.exit.code, run.out, run.err};
}

class DrawingModuleRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteBytes(scratch_.File("NAMEDISK.ZQW"),
                   RecordFile(Record("GAMES", 23, {"Arcade and adventure"})));
        WriteBytes(scratch_.File("TEMPFILE.ZQW"), NamesFile(Names(23)));
    }
    // A copy of tvl alone in a folder of its own, with `module` beside it when not empty.
    std::string LoneTvl(const std::string& module_bytes) {
        // tvl looks for its module beside itself and then in a lib folder next to bin. With the
        // copy in scratch/bin both places lie inside the scratch folder, so the module from the
        // build cannot be found by accident.
        const std::string folder = scratch_.File("bin");
        fs::create_directories(folder);
        fs::copy_file(TVL_EXECUTABLE, folder + "/tvl", fs::copy_options::overwrite_existing);
        // Empty bytes mean that no file is written at all, which gives the missing-module case;
        // other bytes give the broken one.
        if (!module_bytes.empty()) WriteBytes(folder + "/tvl-draw.so", module_bytes);
        return folder + "/tvl";
    }
    ScratchFolder scratch_;
};

TEST_F(DrawingModuleRunTest, WithoutAGoodModuleDrawnFormatsFailClearlyAndTextStillWorks) {
    for (const char* module : {"", "not a shared object\n"}) {
        SCOPED_TRACE(*module ? "a broken module" : "no module");
        const std::string tvl = LoneTvl(module);
        const Outcome pdf = RunIn(scratch_.path(), {tvl, "label", "-o", "labels.pdf"});
        EXPECT_EQ(pdf.status, 1);
        EXPECT_EQ(pdf.err.rfind("tvl label: cannot draw labels: ", 0), 0u) << pdf.err;
        EXPECT_NE(pdf.err.find("(PDF, SVG, PNG and PostScript need tvl-draw.so"), std::string::npos)
            << pdf.err;
        // Exactly one newline: the reason and the hint about tvl-draw.so share a single line.
        EXPECT_EQ(std::count(pdf.err.begin(), pdf.err.end(), '\n'), 1) << pdf.err;
        EXPECT_FALSE(fs::exists(scratch_.File("labels.pdf")));
        // A failed run must leave nothing behind, and that includes files whose names start with a
        // dot, which a plain listing would not show.
        for (const fs::directory_entry& entry : fs::directory_iterator(scratch_.path()))
            EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();

        // The same copy of tvl, still without a usable module, must print the text label, because
        // that path never needs the module.
        const Outcome text = RunIn(scratch_.path(), {tvl, "label"});
        EXPECT_EQ(text.status, 0) << text.err;
        EXPECT_NE(text.out.find("GAMES"), std::string::npos);
        EXPECT_NE(text.out.find("Arcade and adventure"), std::string::npos);
        // LoneTvl writes a module only when given one and never removes an old one, so the folder
        // is cleared to keep one pass's module from reaching another.
        fs::remove_all(scratch_.File("bin"));
    }
}

// readelf -d lists the libraries the executable itself is linked against. Those they pull in, or
// that are opened later, are not in it; the next test watches what is really loaded.
TEST_F(DrawingModuleRunTest, TheExecutableNeedsNoDrawingLibrary) {
    const Outcome needed =
        RunIn(scratch_.path(), {platform::FindProgram("readelf"), "-d", TVL_EXECUTABLE});
    ASSERT_EQ(needed.status, 0) << needed.err;
    // Without this, output that lists no libraries at all would pass the check below.
    EXPECT_NE(needed.out.find("(NEEDED)"), std::string::npos);
    EXPECT_FALSE(std::regex_search(needed.out, kDrawingLibrary)) << needed.out;
}

// LD_DEBUG=files has the dynamic loader name, on standard error, every file it loads.
TEST_F(DrawingModuleRunTest, OnlyARunThatDrawsLoadsTheDrawingLibraries) {
    const std::string image = scratch_.File("disk.img");
    tavello::testing::MakeDiskette(image, 1440, {{"GAME.EXE", 100}, {"README.TXT", 10}});
    // A folder apart for `dir`, so that the work files it writes do not mix with the NAMEDISK.ZQW
    // and TEMPFILE.ZQW that the label rows read.
    const std::string work = scratch_.File("work");
    fs::create_directories(work);
    const struct {
        const char* what;
        std::vector<std::string> args;
        bool draws;
    } cases[] = {
        {"--version", {"--version"}, false},
        {"--help", {"--help"}, false},
        {"dir", {"dir", image, "-C", work}, false},
        {"a text label", {"label"}, false},
        {"a PDF label", {"label", "-o", "labels.pdf"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // env sets the variable just before it becomes tvl, so the trace covers tvl's loads and
        // not env's own.
        std::vector<std::string> argv = {"/usr/bin/env", "LD_DEBUG=files", TVL_EXECUTABLE};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const Outcome run = RunIn(scratch_.path(), argv);
        EXPECT_EQ(run.status, 0) << run.err;
        // The loader's own lines name the files; the program's output is not looked at.
        std::string loads;
        // Matches a line such as "file=libm.so.6 [0];  needed by ..." and keeps libm.so.6.
        // "needed" marks a dependency and "dynamically loaded" a file opened at run time, so the
        // module and the libraries it brings in are both caught.
        const std::regex kLoad("file=([^ ]+) +\\[0\\]; +(needed|dynamically loaded) by");
        for (std::sregex_iterator m(run.err.begin(), run.err.end(), kLoad), end; m != end; ++m)
            loads += (*m)[1].str() + "\n";
        // Each run loads the C library, so finding it proves that the trace was there and the
        // pattern fits. Otherwise an empty list would pass every row that expects no drawing.
        EXPECT_NE(loads.find("libc.so"), std::string::npos) << run.err.substr(0, 2000);
        // Compared both ways: a run that does not draw must load none of these, and the one that
        // draws must load at least one.
        EXPECT_EQ(std::regex_search(loads, kDrawingLibrary), c.draws) << loads;
        if (c.draws) {
            EXPECT_NE(loads.find("tvl-draw.so"), std::string::npos) << loads;
            EXPECT_NE(loads.find("libpangocairo"), std::string::npos) << loads;
        }
    }
    // The files show that the PDF and `dir` rows did their work, and did not merely exit with
    // status 0.
    EXPECT_TRUE(fs::exists(scratch_.File("labels.pdf")));
    EXPECT_TRUE(fs::exists(work + "/TEMPLIB.ZQW"));
}

}  // namespace
}  // namespace tvl::label
