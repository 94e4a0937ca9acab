// `tvl label` as a user runs it: the real executable in a scratch folder, its status, its
// messages and its files. Hostile work files give a message or a label, never a raw control
// byte on the terminal.
#include "label/label_command.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "label_samples.hpp"
#include "platform/child_process.hpp"
#include "support/captured_run.hpp"
#include "support/disk_images.hpp"

namespace tvl::label {
namespace {

using testing::Names;
using testing::NamesFile;
using testing::Record;
using testing::RecordFile;

// What a run of tvl gave: its status (-1 when a signal ended it) and its two streams.
using Result = tavello::testing::ShellResult;

// Each test puts work files into a folder of its own, runs the executable there through Tvl, and
// then looks at the status, the two streams and the files left in the folder.
class LabelCommandTest : public ::testing::Test {
  protected:
    void Put(const std::string& name, const std::string& bytes) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and a run started next reads all of it. Putting a name again replaces the old
        // content, which the tests use to change the work files between runs.
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }
    void PutSample() {
        // The count in the record and the number of names have to agree, here 23 and 23, since the
        // command refuses a pair that differs.
        Put("NAMEDISK.ZQW",
            RecordFile(Record("GAMES", 23, {"Arcade and adventure", "Shareware, 1986"})));
        Put("TEMPFILE.ZQW", NamesFile(Names(23)));
    }
    std::string Get(const std::string& name) const {
        return tavello::testing::ReadBytes(folder_ / name);
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(folder_ / name); }
    // Whether a temporary file (a hidden one) is left in the folder.
    bool TemporaryLeft() const {
        for (const auto& entry : std::filesystem::directory_iterator(folder_))
            if (entry.path().filename().string().starts_with(".")) return true;
        return false;
    }

    Result Tvl(std::vector<std::string> args, const std::string& env = "") {
        // Goes through env to take SOURCE_DATE_EPOCH out of the tester's own environment, which
        // would otherwise change the date in the PDFs. A setting given in env comes after the -u,
        // so a test can still set the variable itself.
        std::vector<std::string> argv = {"/usr/bin/env", "-u", "SOURCE_DATE_EPOCH"};
        if (!env.empty()) argv.push_back(env);
        argv.push_back(TVL_EXECUTABLE);
        argv.push_back("label");
        argv.insert(argv.end(), args.begin(), args.end());
        const tavello::testing::CapturedRun run =
            tavello::testing::RunCaptured(argv, folder_.string(), "", 60);
        // A run that could not be made or that timed out fails the test here, but these checks do
        // not stop it, so the caller still gets a result to compare.
        EXPECT_EQ(run.error, "");
        EXPECT_FALSE(run.timed_out);
        // An exit status is never negative, so a run ended by a signal cannot pass for one of the
        // statuses 0, 1 and 2 that the tests expect.
        return {run.exit.signaled ? -1 : run.exit.code, run.out, run.err};
    }

    // A folder of its own, so that runs side by side never share one.
    tavello::testing::ScratchFolder scratch_;
    // Members are initialized in the order of their declaration, so scratch_ has to stay above
    // this one, which takes its path.
    std::filesystem::path folder_ = scratch_.path();
};

void ExpectNoControlBytes(const std::string& text) {
    for (const char c : text) {
        // Plain char may be signed, and a byte from 0x80 up would then be negative and fail the
        // comparison with 0x20. UTF-8 text is full of such bytes and has to pass. The newline is
        // the one control byte let through, so a tab or a carriage return fails too.
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE((byte >= 0x20 && byte != 0x7F) || byte == '\n')
            << "raw byte " << int(byte) << " in:\n"
            << text;
    }
}

TEST_F(LabelCommandTest, PrintsTheFramedLabelOfTheFolder) {
    PutSample();
    const Result result = Tvl({});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // The expected text is made in this process by the same reader and formatter, so the
    // comparison checks what the command does around them. The literal line below pins the wording
    // and the columns, which that comparison alone could not.
    const tvl::Result<LabelInput> read = ReadLabelFolder(folder_.string());
    ASSERT_TRUE(read.ok()) << read.message();
    EXPECT_EQ(result.out, TextLabels(*read));
    EXPECT_NE(
        result.out.find("GAMES" + std::string(16, ' ') + "23 FILES  179200 FREE  183296 USED  2S"),
        std::string::npos)
        << result.out;

    // The same through -C from elsewhere, and into a file.
    const tavello::testing::CapturedRun elsewhere = tavello::testing::RunCaptured(
        {TVL_EXECUTABLE, "label", "-C", folder_.string()}, "/", "", 60);
    EXPECT_EQ(elsewhere.exit.code, 0);
    EXPECT_EQ(elsewhere.out, result.out);
    EXPECT_EQ(Tvl({"-o", "label.txt"}).status, 0);
    EXPECT_EQ(Get("label.txt"), result.out);
}

TEST_F(LabelCommandTest, SaysWhatIsMissingOrBrokenAndFails) {
    struct Case {
        const char* what;
        std::string namedisk;  // empty: no file
        std::string tempfile;
        std::string message;
    };
    const std::string good = RecordFile(Record("GAMES", 2));
    // In the rows about the record the other file is valid, so that only one thing is wrong at a
    // time. The row with a record that ends early counts 2 and has two names, which leaves its
    // single comment line as the reason. A lone 0x1A, the DOS end-of-file mark, makes a file that
    // exists but reads as empty.
    const Case cases[] = {
        {"no files", "", "", "NAMEDISK.ZQW not found in .: run tavello first"},
        {"no TEMPFILE.ZQW", good, "", "TEMPFILE.ZQW not found in .: run tavello first"},
        {"an empty NAMEDISK.ZQW", std::string(1, '\x1A'), NamesFile({}),
         "NAMEDISK.ZQW: the label record ends early, before the diskette name"},
        {"a count that is not a number", "\"GAMES              \",\" two\",1,2,\"2S\"\r\n",
         NamesFile({}), "NAMEDISK.ZQW: the file count \" two\" is not a number"},
        {"a record that ends early", "\"GAMES              \",\" 2\",1,2,\"2S\"\r\n\"a\"\r\n",
         NamesFile({"A", "B"}),
         "NAMEDISK.ZQW: the label record ends early, before the comment line 2"},
        {"names from another run", good, NamesFile({"A"}),
         "TEMPFILE.ZQW holds 1 names but NAMEDISK.ZQW counts 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty string in a row means that the file is not written, so the files of the row
        // before have to go first or they would stand in for it.
        std::filesystem::remove(folder_ / "NAMEDISK.ZQW");
        std::filesystem::remove(folder_ / "TEMPFILE.ZQW");
        if (!c.namedisk.empty()) Put("NAMEDISK.ZQW", c.namedisk);
        if (!c.tempfile.empty()) Put("TEMPFILE.ZQW", c.tempfile);
        const Result result = Tvl({"-o", "out.pdf"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        // rfind with position 0 tests only the start of the text, so the message has to open the
        // error output but may be followed by more.
        EXPECT_EQ(result.err.rfind("tvl label: " + c.message, 0), 0u) << result.err;
        EXPECT_FALSE(Exists("out.pdf"));
    }
}

TEST_F(LabelCommandTest, RefusesWrongOptionsBeforeReadingAnything) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // The folder holds no work files yet, and their absence would give status 1. Status 2 in each
    // row therefore shows that the options were judged first. The skip rows sit on the edge: a
    // sheet of 9 labels allows at most 8 to be skipped, and one of 8 allows 0 to 7. Stretching
    // across pushes label 3 off the sheet first, stretching down label 7.
    const Case cases[] = {
        {{"-o", "label.doc"}, "cannot tell the format from the name label.doc"},
        {{"--stock", "postcard", "-o", "l.pdf"}, "unknown stock \"postcard\""},
        {{"--skip", "9", "-o", "l.pdf"}, "--skip 9: a sheet of disk35-letter holds 9 labels"},
        {{"--skip", "8", "--stock", "disk35-a4", "-o", "l.pdf"}, "so skip 0 to 7"},
        {{"--offset", "3", "-o", "l.pdf"}, "--offset \"3\" is not X,Y in millimetres"},
        {{"--offset", "1,y", "-o", "l.pdf"}, "is not X,Y in millimetres"},
        {{"--skip=-1", "-o", "l.pdf"}, "--skip: -1 must be 0 or more"},
        {{"--stock", "1e-300x1e-300", "-o", "l.pdf"},
         "--stock 1e-300x1e-300: a label is 10 to 1000 mm each way, on a sheet of at most 1000 "
         "mm; this one is 1e-300 x 1e-300 mm"},
        {{"--stock", "9.9x52", "-o", "l.svg"}, "a label is 10 to 1000 mm each way"},
        {{"--offset=999,999", "-o", "l.pdf"},
         "--offset 999,999 moves label 1 of the sheet off it (the sheet is 215.9 x 279.4 mm)"},
        {{"--offset=-2,0", "--stock", "70x52", "-o", "l.pdf"}, "moves label 1 of the sheet off it"},
        {{"--offset=0,-3", "--stock", "disk525-cont", "-o", "l.pdf"},
         "moves label 1 of the sheet off it"},
        {{"--scale", "98", "-o", "l.pdf"}, "--scale \"98\" is not X,Y in percent"},
        {{"--scale", "0,100", "-o", "l.pdf"}, "from 50 to 200"},
        {{"--scale", "150,100", "-o", "l.pdf"},
         "--scale 150,100 with --offset 0,0 moves label 3 of the sheet off it"},
        {{"--scale", "100,130", "--offset", "0,-1", "-o", "l.pdf"},
         "--scale 100,130 with --offset 0,-1 moves label 7"},
        {{"--stock", "Avery L7676", "-o", "l.pdf"}, "Avery L7676 is a CD label"},
        {{"--print", "-o", "l.png"}, "--print sends a PDF to the printer"},
        {{"--print=lab", "--format", "svg"}, "--print sends a PDF to the printer"},
        {{"diskette"}, "a WORD goes only after --stock list"},
        // Text labels, on standard output: a drawing option is checked all the same.
        {{"--scale", "300,100"}, "--scale \"300,100\" is not X,Y in percent from 50 to 200"},
        {{"--offset", "3"}, "--offset \"3\" is not X,Y in millimetres"},
        {{"--stock", "postcard"}, "unknown stock \"postcard\""},
        {{"--skip", "9"}, "--skip 9: a sheet of disk35-letter holds 9 labels"},
        {{"--scale", "150,100", "--format", "cp437", "-o", "l.txt"}, "moves label 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const Result result = Tvl(c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    // A small offset, and the smallest and largest sizes, are drawn.
    PutSample();
    // 10x10 and 1000x1000 are the two ends of the size range in the message above, and both have
    // to be accepted, where 9.9x52 was refused.
    for (const std::vector<std::string>& drawn :
         {std::vector<std::string>{"--offset=1,-0.5", "--stock", "disk35-a4"},
          std::vector<std::string>{"--offset=1,1", "--stock", "70x52"},
          std::vector<std::string>{"--stock", "10x10"},
          std::vector<std::string>{"--stock", "1000x1000"}}) {
        std::vector<std::string> args = drawn;
        args.insert(args.end(), {"-o", "drawn.pdf"});
        const Result result = Tvl(args);
        EXPECT_EQ(result.status, 0) << drawn[1] << ": " << result.err;
    }
    // Right ones leave text labels as they are.
    const Result text = Tvl({"--stock", "disk35-a4", "--scale", "99,101", "--outline"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, Tvl({}).out);
    const Result format = Tvl({"--format", "doc"});
    EXPECT_EQ(format.status, 2);
    EXPECT_NE(format.err.find("--format"), std::string::npos) << format.err;
    // A bad value in the environment counts as a usage error like a bad option, with status 2 and
    // not 1.
    const Result epoch = Tvl({"-o", "l.pdf"}, "SOURCE_DATE_EPOCH=yesterday");
    EXPECT_EQ(epoch.status, 2);
    EXPECT_NE(epoch.err.find("SOURCE_DATE_EPOCH is not a number"), std::string::npos);
}

// The ranges that the messages give are the ranges taken, both ends included: a value on an
// end passes the parse (drawn, or refused only for where it puts the labels), one just past it
// is refused with the range.
TEST_F(LabelCommandTest, ScaleAndOffsetTakeTheRangesTheirMessagesGive) {
    enum class Outcome { kDrawn, kOffTheSheet, kOutOfRange };
    struct Case {
        const char* option;
        Outcome outcome;
    };
    // Pairs of values sit on each side of an end: 50 is drawn and 49.99 is out of range. 200 is in
    // range, so it passes the parse, but at that scale the labels leave the sheet, and the message
    // is then about the place and not the range.
    const Case cases[] = {
        {"--scale=50,50", Outcome::kDrawn},
        {"--scale=50.01,100", Outcome::kDrawn},
        {"--scale=49.99,100", Outcome::kOutOfRange},
        {"--scale=100,49.99", Outcome::kOutOfRange},
        {"--scale=200,200", Outcome::kOffTheSheet},
        {"--scale=199.99,100", Outcome::kOffTheSheet},
        {"--scale=200.01,100", Outcome::kOutOfRange},
        {"--scale=100,200.01", Outcome::kOutOfRange},
        {"--offset=-1000,-1000", Outcome::kOffTheSheet},
        {"--offset=1000,0", Outcome::kOffTheSheet},
        {"--offset=0,999.99", Outcome::kOffTheSheet},
        {"--offset=-1000.01,0", Outcome::kOutOfRange},
        {"--offset=0,1000.01", Outcome::kOutOfRange},
    };
    PutSample();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        const std::string option(c.option);
        // Splits --scale=200,200 at the equals sign. The name picks the range message to expect,
        // and the rest is the value that the error has to repeat.
        const std::string name = option.substr(0, option.find('='));
        const Result result = Tvl({c.option, "-o", "drawn.pdf"});
        switch (c.outcome) {
            case Outcome::kDrawn: EXPECT_EQ(result.status, 0) << result.err; break;
            case Outcome::kOffTheSheet:
                EXPECT_EQ(result.status, 2);
                // The space after the value makes the match end where the number ends, so a value
                // printed with further digits would not pass.
                EXPECT_NE(result.err.find(option.substr(name.size() + 1) + " "), std::string::npos)
                    << result.err;
                EXPECT_NE(result.err.find("of the sheet off it"), std::string::npos) << result.err;
                break;
            case Outcome::kOutOfRange:
                EXPECT_EQ(result.status, 2);
                EXPECT_NE(result.err.find(name == "--scale" ? "in percent from 50 to 200"
                                                            : "in millimetres from -1000 to 1000"),
                          std::string::npos)
                    << result.err;
                break;
        }
    }
}

// A terminal named by its device is the terminal as much as standard output is: drawn and PC
// code page output are refused there, text goes straight in.
TEST_F(LabelCommandTest, ATerminalDeviceTakesTextButNoDrawnOutput) {
    PutSample();
    // Opens a pseudo-terminal to get a real terminal device, since the captured output streams of
    // a run are none. O_NOCTTY keeps it from becoming the controlling terminal of the test
    // process.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    // Both calls have to come before the child opens the terminal side, which stays locked until
    // unlockpt.
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    // ptsname returns a buffer that a later call may overwrite, so the name is copied. The master
    // stays open until the last run is over, because the device is of no use to the child without
    // it.
    const std::string terminal = ::ptsname(master);
    const Result pdf = Tvl({"-o", terminal, "--format", "pdf"});
    EXPECT_EQ(pdf.status, 2);
    EXPECT_NE(pdf.err.find("pdf output would fill the terminal with binary"), std::string::npos)
        << pdf.err;
    const Result cp437 = Tvl({"-o", terminal, "--format", "cp437"});
    EXPECT_EQ(cp437.status, 2);
    // The same device accepts plain text, which shows that the two refusals above come from the
    // format and not from the device.
    const Result text = Tvl({"-o", terminal, "--format", "text"});
    EXPECT_EQ(text.status, 0) << text.err;
    ::close(master);
}

TEST_F(LabelCommandTest, ListsTheStocks) {
    const Result result = Tvl({"--stock", "list"});
    EXPECT_EQ(result.status, 0);
    // The expected list comes from the function linked into the test, so this checks that the
    // command prints it unchanged.
    EXPECT_EQ(result.out, *StockList());
    const Result word = Tvl({"--stock", "list", "diskette"});
    EXPECT_EQ(word.status, 0);
    EXPECT_EQ(word.out, *StockList("diskette"));
    // The word may also come inside the same argument as list, and the answer has to be the same.
    EXPECT_EQ(Tvl({"--stock", "list diskette"}).out, word.out);
    // A filter that was ignored would pass the comparisons above, but it could not make the list
    // shorter.
    EXPECT_LT(word.out.size(), result.out.size());
}

TEST_F(LabelCommandTest, DrawsOnALabelProductOfTheDatabase) {
    PutSample();
    const Result product = Tvl({"--stock", "avery-5196", "-o", "product.pdf"});
    ASSERT_EQ(product.status, 0) << product.err;
    const Result built_in = Tvl({"--stock", "disk35-letter", "-o", "built-in.pdf"});
    ASSERT_EQ(built_in.status, 0) << built_in.err;
    // The same places and safe area: the same page, word for word.
    EXPECT_EQ(Get("product.pdf"), Get("built-in.pdf"));
    // Pointing TVL_TEMPLATES at the scratch folder, which holds no templates, imitates a machine
    // without the label database. The product then cannot be found, while the default stock is
    // still drawn because it is built in.
    const Result missing =
        Tvl({"--stock", "Avery 5196", "-o", "l.pdf"}, "TVL_TEMPLATES=" + folder_.string());
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("the Debian package glabels-data brings it"), std::string::npos)
        << missing.err;
    EXPECT_EQ(Tvl({"-o", "l.pdf"}, "TVL_TEMPLATES=" + folder_.string()).status, 0);
}

TEST_F(LabelCommandTest, WritesEachFormatAndTakesItFromTheExtension) {
    PutSample();
    struct Case {
        std::vector<std::string> args;
        const char* file;
        std::string starts;
    };
    // The format comes from the extension whatever its case, as l.PS shows. The names .out and
    // .prn come with --format to say what to write. Each file is recognised by its first bytes,
    // and PC code page text simply starts with the diskette's name.
    const Case cases[] = {
        {{"-o", "l.pdf"}, "l.pdf", "%PDF-1.5"},
        {{"-o", "l.PS"}, "l.PS", "%!PS-Adobe-3.0"},
        {{"-o", "l.svg"}, "l.svg", "<?xml"},
        {{"-o", "l.png"}, "l.png", "\x89PNG"},
        {{"-o", "l.out", "--format", "pdf"}, "l.out", "%PDF"},
        {{"-o", "l.prn", "--format", "cp437"}, "l.prn", "GAMES"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Result result = Tvl(c.args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(Get(c.file).rfind(c.starts, 0), 0u);
        // A hidden file still in the folder after a run would be a temporary one that was never
        // renamed or removed.
        EXPECT_FALSE(TemporaryLeft());
    }
    // The PC code page through a pipe, and a drawn format to standard output when asked.
    const Result cp437 = Tvl({"--format", "cp437"});
    EXPECT_EQ(cp437.status, 0);
    EXPECT_EQ(cp437.out, Get("l.prn"));
    EXPECT_EQ(Tvl({"-o", "-", "--format", "pdf"}).out, Get("l.pdf"));
}

TEST_F(LabelCommandTest, GivesTheSamePdfBytesEachRunAndTheEpochDate) {
    PutSample();
    ASSERT_EQ(Tvl({"-o", "a.pdf"}).status, 0);
    ASSERT_EQ(Tvl({"-o", "b.pdf"}).status, 0);
    EXPECT_EQ(Get("a.pdf"), Get("b.pdf"));
    // The value is in seconds since the start of 1970 and is written into the PDF as a UTC date,
    // which the Z at its end marks. Two runs with it agree with each other but differ from the
    // runs without it.
    ASSERT_EQ(Tvl({"-o", "c.pdf"}, "SOURCE_DATE_EPOCH=1700000000").status, 0);
    ASSERT_EQ(Tvl({"-o", "d.pdf"}, "SOURCE_DATE_EPOCH=1700000000").status, 0);
    EXPECT_EQ(Get("c.pdf"), Get("d.pdf"));
    EXPECT_NE(Get("c.pdf"), Get("a.pdf"));
    EXPECT_NE(Get("c.pdf").find("/CreationDate (20231114221320Z)"), std::string::npos);
}

TEST_F(LabelCommandTest, PutsFurtherSheetsOfPngAndSvgInNumberedFiles) {
    Put("NAMEDISK.ZQW", RecordFile(Record("MANY", 300)));
    Put("TEMPFILE.ZQW", NamesFile(Names(300)));  // five labels
    // A sheet of this stock holds 8 labels. Skipping 6 leaves 2 places on the first sheet, and the
    // other 3 of the five labels go on the second, so there is no third file.
    const Result result = Tvl({"-o", "sheet.png", "--stock", "disk35-a4", "--skip", "6"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(Exists("sheet.png"));
    EXPECT_TRUE(Exists("sheet-2.png"));
    EXPECT_FALSE(Exists("sheet-3.png"));
    // The default stock holds 9 labels, so 3 fit after the skipped 6 and 2 are left for another
    // sheet. One output stream cannot be split into numbered files, so the run fails.
    const Result piped = Tvl({"-o", "-", "--format", "svg", "--skip", "6"});
    EXPECT_EQ(piped.status, 1);
    EXPECT_NE(piped.err.find("the labels take 2 sheets"), std::string::npos) << piped.err;
}

// A run of fewer sheets to the same name takes the later sheets of the earlier run away, so
// that none of them passes for this run's; files that only look alike stay.
TEST_F(LabelCommandTest, RemovesTheSheetsAnEarlierLongerRunLeft) {
    Put("NAMEDISK.ZQW", RecordFile(Record("MANY", 300)));
    Put("TEMPFILE.ZQW", NamesFile(Names(300)));  // five labels
    // This stock has one label to a sheet, so five labels give l.svg and then l-2.svg to l-5.svg.
    ASSERT_EQ(Tvl({"-o", "l.svg", "--stock", "disk525-cont"}).status, 0);
    for (const char* sheet : {"l.svg", "l-2.svg", "l-5.svg"}) EXPECT_TRUE(Exists(sheet)) << sheet;
    // Each of these differs from a numbered sheet in one way: a leading zero, a letter for the
    // number, another extension, or something after the extension. Their content is checked later,
    // so being overwritten would show as well as being deleted.
    for (const char* other : {"l-05.svg", "l-x.svg", "l-9.png", "l-7.svg.bak"}) Put(other, "mine");
    Put("NAMEDISK.ZQW", RecordFile(Record("FEW", 3)));
    Put("TEMPFILE.ZQW", NamesFile(Names(3)));  // one label
    const Result result = Tvl({"-o", "l.svg", "--stock", "disk525-cont"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(Get("l.svg").find("<svg"), std::string::npos);
    for (const char* stale : {"l-2.svg", "l-3.svg", "l-4.svg", "l-5.svg"})
        EXPECT_FALSE(Exists(stale)) << stale;
    for (const char* other : {"l-05.svg", "l-x.svg", "l-9.png", "l-7.svg.bak"})
        EXPECT_EQ(Get(other), "mine") << other;
}

TEST_F(LabelCommandTest, LeavesNoFileBehindWhenTheOutputCannotBeWritten) {
    PutSample();
    const Result result = Tvl({"-o", "no/such/folder/l.pdf"});
    EXPECT_EQ(result.status, 1);
    // The whole error text is compared, so nothing else may be printed. The message names the
    // folder that is not there, not the file that was to go into it.
    EXPECT_EQ(result.err,
              "tvl label: cannot write the labels: the folder no/such/folder does not exist\n");
    const Result folder = Tvl({"-C", "missing"});
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.err, "tvl label: the folder missing does not exist\n");
}

TEST_F(LabelCommandTest, HostileFilesNeverPutARawControlByteOnTheTerminal) {
    // Eight empty comment lines complete the record in the row about the count, so that the escape
    // in the count is the only thing wrong with it.
    const std::string comments8 =
        "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n";
    std::string all_bytes;
    // The quote, the comma, the line ends and 0x1A have a meaning in the work files and would
    // change how the names are split, so they are left out, as is the zero byte. That leaves 250
    // bytes, cut below into names of 60, 60, 60 and 70 to match the count of 4.
    for (int b = 1; b < 256; ++b)
        if (b != '"' && b != ',' && b != '\r' && b != '\n' && b != 0x1A)
            all_bytes += static_cast<char>(b);
    struct Case {
        const char* what;
        std::string namedisk;
        std::string tempfile;
        int status;
    };
    // Rows with status 0 hold well-formed files whose text is full of control bytes, and these
    // must still give a label. Rows with status 1 have a broken structure, and there the error
    // message is what could carry the bytes out. The literal after \x9B is split because 3 is a
    // hex digit and would be read as part of the escape.
    const Case cases[] = {
        {"escape sequences in every field",
         RecordFile(Record("\x1B[2J\x1B]0;x\x07", 2,
                           {"\x1B[31mred\x1B[0m",
                            "\x9B"
                            "31m C1 \x90 DCS",
                            "\x08\x08\x7F"})),
         NamesFile({"\x1B[H.COM", "\x07\x07.EXE"}), 0},
        {"every byte value in the names", RecordFile(Record("ALL", 4)),
         NamesFile({all_bytes.substr(0, 60), all_bytes.substr(60, 60), all_bytes.substr(120, 60),
                    all_bytes.substr(180)}),
         0},
        {"0x1A early in the record", std::string("\"GAMES\x1A   ") + std::string(300, '\x1B'),
         NamesFile({}), 1},
        {"an unterminated quote", "\"\x1B[5m" + std::string(400, 'Q') + "\x1B[0m", NamesFile({}),
         1},
        {"ten megabytes of escapes",
         "\"OK                 \",\" 1\",1,2,\"2S\"\r\n" + std::string(10 << 20, '\x1B'),
         NamesFile({"A"}), 1},
        {"ten megabytes of names", RecordFile(Record("BIG", 1)),
         std::string(10 << 20, '\x1B') + "\r\n", 0},
        {"a count that is an escape",
         "\"GAMES              \",\"\x1B[6n\",1,2,\"2S\"\r\n" + comments8, NamesFile({}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put("NAMEDISK.ZQW", c.namedisk);
        Put("TEMPFILE.ZQW", c.tempfile);
        const Result result = Tvl({});
        EXPECT_EQ(result.status, c.status) << result.err;
        // Error output is expected exactly when the run fails, so a warning on a successful run
        // fails this check too.
        EXPECT_EQ(result.err.empty(), c.status == 0) << result.err;
        ExpectNoControlBytes(result.out);
        ExpectNoControlBytes(result.err);
        // Some rows hold ten megabytes or a quote that never closes, so this limit shows that a
        // message does not repeat a whole field.
        EXPECT_LT(result.err.size(), 400u);
        // Only a row that gives a label can be drawn. The PDF then goes through qpdf --check,
        // which exits with 0 only if it finds neither errors nor warnings, so control bytes in the
        // names must not break the structure of the file.
        if (c.status == 0) {
            EXPECT_EQ(Tvl({"-o", "hostile.pdf"}).status, 0);
            EXPECT_EQ(tavello::testing::RunCaptured({platform::FindProgram("qpdf"), "--check",
                                                     (folder_ / "hostile.pdf").string()},
                                                    ".", "", 60)
                          .exit.code,
                      0);
        }
    }
}

}  // namespace
}  // namespace tvl::label
