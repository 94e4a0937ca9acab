// What tvl says on the terminal about a name it was given or found: every message that quotes a
// file name, a path, an archive member or a catalogue cell holding escape sequences, controls
// and bytes that are not UTF-8 shows that name recognisably and sends no control byte; and the
// messages that once said the wrong thing say what happened.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dos/cp437.hpp"
#include "support/disk_images.hpp"
#include "support/shell_in_folder.hpp"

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
            In(scratch_, "zip -q one.zip " + Quote(image) + " && zip -q two.zip " + Quote(image) +
                             " " + Quote("B" + image));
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
        const ShellResult run = In(scratch_, Tvl(arguments));
        const std::string& told = c.on_standard_output ? run.out : run.err;
        EXPECT_NE(told.find(kHostileShown), std::string::npos) << told;
        EXPECT_EQ(FirstControl(run.err), "") << run.err;
        EXPECT_EQ(FirstControl(run.out), "") << run.out;
    }
}

// The messages of outputs and inputs that are not what the command takes: each says what is
// there, and nothing that did not happen.
class TellsWhatHappened : public ::testing::Test {
  protected:
    void SetUp() override {
        MakeDiskette(scratch_.File("DISK.IMG"), 360, {{"A.TXT", 10}});
        fs::copy_file(scratch_.File("DISK.IMG"), scratch_.File("image.img"));
        scratch_.Put("c.csv", "image,name,master\nDISK.IMG,DISK,n\n");
        // Stored, not compressed: the 360K image spans six parts of 64K.
        const ShellResult made =
            In(scratch_,
               "zip -q one.zip DISK.IMG && mkdir split && cd split && cp ../DISK.IMG . "
               "&& zip -q -0 -s 64k split.zip DISK.IMG && rm DISK.IMG");
        ASSERT_EQ(made.status, 0) << made.err;
    }
    ScratchFolder scratch_;
};

TEST_F(TellsWhatHappened, MessagesSayWhatIsThere) {
    const std::string split_part =
        ": one part of a ZIP archive split into several files, which is read only whole: join "
        "its parts into one archive first (zip -s 0 split.zip --out whole.zip)\n";
    const struct {
        const char* description;
        std::string arguments;
        int status;
        std::string said;  // on standard error, or on standard output when `out`
        bool out = false;
        std::string not_said;  // anywhere
    } cases[] = {
        {"a report that cannot be written is not said to be",
         "batch c.csv -o l.pdf --report /dev/full", 1,
         "tvl batch: 1 label of 1 diskette written to l.pdf; the report could not be written "
         "to /dev/full\n",
         true, "the report to /dev/full"},
        {"a catalogue asked over an image", "catalog DISK.IMG -o image.img", 2,
         "tvl catalog: image.img is a diskette image, not a catalogue, and is left as it is: "
         "give -o the name of a new file\n",
         false, "there is a catalogue there"},
        {"--update asked of an image", "catalog DISK.IMG --update -o image.img", 2,
         "tvl catalog: image.img is a diskette image, not a catalogue, so --update leaves it as "
         "it is\n",
         false, ""},
        {"a catalogue asked over an archive", "catalog DISK.IMG -o one.zip", 2,
         "tvl catalog: one.zip is an archive, not a catalogue, and is left as it is: give -o "
         "the name of a new file\n",
         false, "there is a catalogue there"},
        {"a catalogue asked over a text that is no catalogue", "catalog DISK.IMG -o c.txt", 2,
         "tvl catalog: c.txt is not a catalogue (line 1: the first row must be the header", false,
         ""},
        {"a catalogue over a catalogue", "catalog DISK.IMG -o c.csv", 2,
         "tvl catalog: c.csv: there is a catalogue there already; give --update", false, ""},
        {"the catalogue named as a path to catalogue too", "catalog c.csv --update -o c.csv", 2,
         "tvl catalog: c.csv is both the catalogue and a path to catalogue: an output never "
         "replaces what is read; give it another name\n",
         false, "c.csv is a path to catalogue c.csv"},
        {"the first part of a split archive", "dir split/split.z01", 1,
         "tvl dir: split/split.z01" + split_part, false, "not a FAT diskette image"},
        {"a part between of a split archive", "dir split/split.z03", 1,
         "tvl dir: split/split.z03" + split_part, false, "not a FAT diskette image"},
        {"the last part of a split archive", "dir split/split.zip", 1,
         "tvl dir: split/split.zip" + split_part, false, "not a FAT diskette image"},
    };
    scratch_.Put("c.txt", "notes\n");
    const std::string image_before = scratch_.Read("image.img");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        const ShellResult run = In(scratch_, Tvl(c.arguments));
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE((c.out ? run.out : run.err).find(c.said), std::string::npos)
            << run.out << run.err;
        if (!c.not_said.empty()) {
            EXPECT_EQ((run.out + run.err).find(c.not_said), std::string::npos);
        }
    }
    EXPECT_EQ(scratch_.Read("image.img"), image_before);
}

}  // namespace
}  // namespace tvl
