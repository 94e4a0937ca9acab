// What tvl says on the terminal about a name it was given or found: every message that quotes a
// file name, a path, an archive member or a catalogue cell holding escape sequences, controls
// and bytes that are not UTF-8 shows that name recognisably and sends no control byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dos/cp437.hpp"
#include "support/disk_images.hpp"

namespace tvl {
namespace {

namespace fs = std::filesystem;
using namespace tavello::testing;

// A name that clears the screen, sets the window title, rings, starts new lines and holds a C1
// control in UTF-8, a bare C1 byte and a byte that is not UTF-8.
const std::string kHostile = "evil\x1b[2J\x1b]0;TITLE\x07-\n-\r-\xC2\x9B-\x9B\xFF";
// The start of it as the terminal is to show it: ESC as an arrow, BEL as a bullet, LF and CR
// as their PC glyphs. (The rest depends on whether the catalogue holding it was read as UTF-8.)
const std::string kHostileShown =
    "evil\xE2\x86\x90[2J\xE2\x86\x90]0;TITLE\xE2\x80\xA2-\xE2\x97\x99-\xE2\x99\xAA-";

// Whether a stream holds a byte a terminal takes as a command: anything that is not UTF-8, a
// C0 control other than the line end, DEL, or a C1 control.
std::string FirstControl(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const dos::Utf8Step step = dos::DecodeUtf8Step(bytes.substr(at));
        if (step.kind != dos::Utf8Step::Kind::kCode)
            return "bytes that are not UTF-8 at " + std::to_string(at);
        const char32_t c = step.code;
        if ((c < 0x20 && c != '\n') || (c >= 0x7F && c < 0xA0))
            return "control U+" + std::to_string(static_cast<unsigned>(c)) + " at " +
                   std::to_string(at);
        at += step.length;
    }
    return {};
}

std::string Tvl(const std::string& arguments) { return Quote(TVL_EXECUTABLE) + " " + arguments; }

// A collection whose names are all hostile: images, an archive member, a text file, rows of
// catalogues.
class HostileNames : public ::testing::Test {
  protected:
    void SetUp() override {
        MakeDiskette(scratch_.File("plain.img"), 360, {{"A.TXT", 10}});
        fs::create_directories(scratch_.File("col"));
        fs::create_directories(scratch_.File("named"));
        fs::create_directories(scratch_.File("out"));
        const std::string image = kHostile + ".img";
        for (const std::string& copy :
             {image, "B" + image, "named/" + image, std::string("col/a.img")})
            fs::copy_file(scratch_.File("plain.img"), scratch_.File(copy));
        scratch_.Put("col/" + kHostile + ".txt", "notes\n");
        const ShellResult zipped =
            RunShell("cd " + Quote(scratch_.path()) + " && zip -q one.zip " + Quote(image) +
                     " && zip -q two.zip " + Quote(image) + " " + Quote("B" + image));
        ASSERT_EQ(zipped.status, 0) << zipped.err;
        scratch_.Put("gone.csv", "image,name,master\n\"gone" + kHostile + ".img\",GONE,n\n");
        scratch_.Put("header.csv", "\"" + kHostile + "\",name,master\nplain.img,P,n\n");
        scratch_.Put("rows.csv", "image,name,master\n\"missing" + kHostile + ".img\",M,n\n");
        scratch_.Put(kHostile + ".csv", "image,name,master\nplain.img,P,n\n");
    }
    ScratchFolder scratch_;
};

TEST_F(HostileNames, EveryMessageQuotingANameShowsItSafely) {
    const std::string name = Quote(kHostile);
    const struct {
        const char* description;
        std::string arguments;  // `@` stands for the hostile name, quoted for the shell
        bool on_standard_output = false;
    } cases[] = {
        {"tvl dir of an archive of one image names the member", "dir one.zip -C out", true},
        {"the refusal of an archive of several images", "dir two.zip"},
        {"a member the archive does not hold", "dir one.zip/@"},
        {"a source that does not exist", "dir missing@"},
        {"a drive that is no drive letter", "dir --drive @ plain.img"},
        {"a word the command line does not take", "dir plain.img @"},
        {"the whole suite on a source that does not exist", "missing@"},
        {"tvl catalog -v naming a file it skipped", "catalog col -v -o col.csv"},
        {"tvl catalog naming the name it mended", "catalog named -o named.csv"},
        {"tvl catalog of a path that does not exist", "catalog missing@ -o new.csv"},
        {"--update naming a row whose image is gone", "catalog col --update -o gone.csv"},
        {"the batch's header whose first column is not image", "batch header.csv -o h.pdf"},
        {"a batch row whose image is missing", "batch rows.csv -o r.pdf"},
        {"a batch catalogue that does not exist", "batch missing@.csv"},
        {"a batch whose labels would replace its catalogue", "batch @.csv -o @.csv --format pdf"},
    };
    for (const auto& c : cases) {
        std::string arguments;
        for (const char ch : c.arguments) arguments += ch == '@' ? name : std::string(1, ch);
        SCOPED_TRACE(c.description);
        const ShellResult run = RunShell("cd " + Quote(scratch_.path()) + " && " + Tvl(arguments));
        const std::string& told = c.on_standard_output ? run.out : run.err;
        EXPECT_NE(told.find(kHostileShown), std::string::npos) << told;
        EXPECT_EQ(FirstControl(run.err), "") << run.err;
        EXPECT_EQ(FirstControl(run.out), "") << run.out;
    }
}

}  // namespace
}  // namespace tvl
