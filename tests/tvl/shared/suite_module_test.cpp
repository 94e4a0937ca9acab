// tvl takes the libraries few commands use from its modules: a tvl whose modules are missing
// still runs every command that needs none, and one that needs a missing module fails with
// its status and a message naming the file, never a crash, and never a result without the
// module's part (a report without its checksums).
#include "shared/suite_module.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/disk_images.hpp"
#include "support/shell_in_folder.hpp"

namespace tvl {
namespace {

namespace fs = std::filesystem;
using namespace tavello::testing;

TEST(SuiteModules, ACommandWhoseModuleIsMissingFailsNamingIt) {
    // tvl alone in a folder: no module beside it, none where an installed tvl looks.
    const ScratchFolder scratch;
    fs::create_directories(scratch.File("bin"));
    const std::string tvl = scratch.File("bin/tvl");
    fs::copy_file(TVL_EXECUTABLE, tvl);
    MakeDiskette(scratch.File("disk.img"), 360, {{"GAME.EXE", 700}});
    ASSERT_EQ(In(scratch, "zip -q disk.zip disk.img").status, 0);
    WriteBytes(scratch.File("catalog.csv"), "image,name,master\ndisk.img,Games,n\n");
    fs::create_directories(scratch.File("work"));
    fs::create_directories(scratch.File("col"));
    fs::copy_file(scratch.File("disk.img"), scratch.File("col/disk.img"));
    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* module;  // nullptr: the command needs none
        const char* beside;  // a module put beside tvl first
        const char* says;    // the start of the message: the command's own words for it
    } cases[] = {
        {"a raw image", {"dir", "disk.img", "-C", "work"}, nullptr, nullptr, nullptr},
        {"an archive",
         {"dir", "disk.zip", "-C", "work"},
         "tvl-archive.so",
         nullptr,
         "tvl dir: disk.zip: "},
        {"a catalogue",
         {"batch", "catalog.csv", "-o", "-"},
         "tvl-csv.so",
         nullptr,
         "tvl batch: cannot read the catalogue: "},
        {"the report of a folder's batch",
         {"batch", "col", "-o", "-", "--report", "report.csv"},
         "tvl-csv.so",
         nullptr,
         "tvl batch: cannot write the report: "},
        {"the catalogue of a folder",
         {"catalog", "col", "-o", "catalog-of-col.csv"},
         "tvl-csv.so",
         nullptr,
         "tvl catalog: cannot write the catalogue: "},
        {"the checksums of a report",
         {"batch", "catalog.csv", "-o", "-", "--report", "report.csv"},
         "tvl-sums.so",
         "tvl-csv.so",
         "tvl batch: "},
        {"the drawing of a batch's labels, before any row runs",
         {"batch", "catalog.csv", "-o", "labels.pdf"},
         "tvl-draw.so",
         "tvl-csv.so",
         "tvl batch: cannot draw labels: "},
        {"the label products",
         {"label", "--stock", "list"},
         "tvl-stock.so",
         nullptr,
         "tvl label: cannot read the label products: "},
        {"a label product",
         {"label", "--stock", "Avery 5196", "-o", "labels.pdf"},
         "tvl-stock.so",
         nullptr,
         "tvl label: cannot read the label products: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.beside != nullptr)
            fs::copy_file(fs::path(TVL_EXECUTABLE).parent_path() / c.beside,
                          scratch.File(std::string("bin/") + c.beside),
                          fs::copy_options::overwrite_existing);
        const CapturedRun run = RunProgram(tvl, c.args, scratch.path());
        ASSERT_TRUE(run.error.empty()) << run.error;
        ASSERT_FALSE(run.exit.signaled) << "ended by signal " << run.exit.signal << ": " << run.err;
        if (c.module == nullptr) {
            EXPECT_EQ(run.exit.code, 0) << run.err;
            continue;
        }
        EXPECT_EQ(run.exit.code, 1) << run.out;
        EXPECT_EQ(run.err.rfind(c.says, 0), 0u) << run.err;
        EXPECT_NE(run.err.find(std::string(c.module) + " is not in " + scratch.File("bin")),
                  std::string::npos)
            << run.err;
    }
}

}  // namespace
}  // namespace tvl
