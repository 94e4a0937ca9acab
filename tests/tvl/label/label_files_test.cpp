// Reading NAMEDISK.ZQW and TEMPFILE.ZQW as tavello writes them, and as a broken or hostile
// file may hold them: every failure a clear message naming the file and what is wrong, and no
// message ever carrying a raw control byte to the terminal.
#include "label/label_files.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "label_samples.hpp"
#include "support/disk_images.hpp"
#include "support/memory_disk.hpp"

namespace tvl::label {
namespace {

using tavello::testing::MemoryDisk;
using testing::Names;
using testing::NamesFile;
using testing::Record;
using testing::RecordFile;
using testing::WholeFile;

// Checks byte by byte through unsigned char, because plain char may be signed and would turn 0x80
// and above into negative numbers that fail the lower bound. UTF-8 sequences therefore pass, while
// bytes below 0x20, line ends included, and 0x7F fail. EXPECT rather than ASSERT lets one run list
// each bad byte.
void ExpectPrintable(const std::string& message) {
    for (const char c : message) {
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << "raw byte " << int(byte) << " in " << message;
    }
}

TEST(ParseNameDisk, ReadsTheRecordTavelloWrites) {
    const LabelRecord written =
        Record("GAMES", 23, {"Arcade and adventure", "", "Shareware, 1986"}, true);
    const Result<LabelRecord> parse = ParseNameDisk(RecordFile(written));
    // Comparing the message with an empty string, not just asking for success, makes a failed
    // parse print its reason. It has to be an ASSERT, since the lines below dereference the
    // result.
    ASSERT_EQ(parse.message(), "");
    EXPECT_EQ(parse->DiskName(), written.DiskName());
    EXPECT_EQ(parse->file_count, 23);
    EXPECT_EQ(parse->free_bytes, 179200.0f);
    EXPECT_EQ(parse->used_bytes, 183296.0f);
    EXPECT_EQ(parse->sides_code, "2S");
    EXPECT_EQ(parse->comments, written.comments);
}

// The name literal is split after \x81 because a hex escape takes in every hex digit that follows,
// so the B and E of BER would be swallowed. The last comment is a lone double quote, which has to
// survive between its own enclosing quotes.
TEST(ParseNameDisk, KeepsPcBytesAndQuotesInsideFields) {
    // tavello writes a double quote inside a field as it is; the label still shows it.
    LabelRecord written = Record(
        "\x81"
        "BER \"Q\" \x1B[2J",
        1, {"say \"hi\"", "\x01\x02\xFE", "\""});
    const Result<LabelRecord> parse = ParseNameDisk(RecordFile(written));
    ASSERT_EQ(parse.message(), "");
    EXPECT_EQ(parse->DiskName(), written.DiskName());
    EXPECT_EQ(parse->file_count, 1);
    EXPECT_EQ(parse->comments, written.comments);
}

TEST(ParseNameDisk, NamesTheFieldThatIsMissingOrWrong) {
    const std::string good = "\"GAMES              \",\" 23\",179200,183296,\"2S\"\r\n";
    // Eight comment lines, one holding text and seven empty. Each empty one is four bytes long,
    // two quotes and CR LF, so cutting four bytes off the end leaves exactly seven lines.
    const std::string comments =
        "\"a\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n";
    struct Case {
        const char* what;
        std::string bytes;
        // Only a part is matched, so each row pins the words that tell its failure from the
        // others.
        const char* message;  // a part of the message
    };
    // Each row breaks one thing in an otherwise good record, so the message has to point at that
    // field. In the 0x1A row the byte ends the file in the middle of 179200: the 1792 before it is
    // taken as the free bytes figure, and the first field reported missing is the used bytes. That
    // literal is split so that the two zeros don't become part of the hex escape.
    const Case cases[] = {
        {"empty file", "", "ends early, before the diskette name (tavello did not write"},
        {"only the end-of-file byte", WholeFile(""), "ends early, before the diskette name"},
        {"cut after the name", "\"GAMES              \",", "ends early, before the file count"},
        {"0x1A inside the first line",
         "\"GAMES              \",\" 23\",1792\x1A"
         "00,1,\"2S\"",
         "ends early, before the used bytes figure"},
        {"no comment lines", good, "ends early, before the comment line 1"},
        {"seven comment lines", good + comments.substr(0, comments.size() - 4),
         "ends early, before the comment line 8"},
        {"count not a number", "\"GAMES              \",\" 2x3\",1,2,\"2S\"\r\n" + comments,
         "the file count \" 2x3\" is not a number"},
        {"count negative", "\"GAMES              \",\"-4\",1,2,\"2S\"\r\n" + comments,
         "the file count \"-4\" is not a number"},
        {"count empty", "\"GAMES              \",\"\",1,2,\"2S\"\r\n" + comments,
         "the file count \"\" is not a number"},
        {"count too large", "\"GAMES              \",\" 99999\",1,2,\"2S\"\r\n" + comments,
         "the file count 99999 is more than 32767"},
        {"figure not a number", "\"GAMES              \",\" 23\",lots,2,\"2S\"\r\n" + comments,
         "the free bytes figure is not a number"},
        {"sides code wrong", "\"GAMES              \",\" 23\",1,2,\"3S\"\r\n" + comments,
         "the sides code \"3S\" is neither 1S nor 2S"},
        {"unterminated quote on the name", "\"GAMES              ,\" 23\",1,2,\"2S\"\r\n",
         "(a double quote missing?)"},
        {"comment too long", good + "\"" + std::string(65, 'c') + "\"\r\n" + comments,
         "comment line 1 \"cccccccccccccccccccccccc\xE2\x80\xA6\" is 65 characters long; a label "
         "line holds 64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result<LabelRecord> parse = ParseNameDisk(c.bytes);
        // A parse that wrongly succeeds fails here too, because its message is empty and no
        // expected part can be found in it.
        EXPECT_NE(parse.message().find(c.message), std::string::npos) << parse.message();
        // rfind with position 0 can match only at the very start, so this checks that the message
        // opens with the file's name.
        EXPECT_EQ(parse.message().rfind("NAMEDISK.ZQW: ", 0), 0u) << parse.message();
    }
}

// The escape sequences sit in different fields: the file count, the sides code and the diskette
// name. A message that quoted them raw would make the terminal act on them instead of showing
// them.
TEST(ParseNameDisk, ShowsHostileBytesAsGlyphsInItsMessages) {
    const std::string comments = "\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n";
    const std::string hostile[] = {
        "\"GAMES              \",\"\x1B]0;pwned\x07\",1,2,\"2S\"\r\n" + comments,
        "\"GAMES              \",\" 1\",1,2,\"\x1B[2J\"\r\n" + comments,
        "\"\x1B[31m\x1B[31m\x1B[31m\x1B[31m\x1B[31m\",1",
    };
    for (const std::string& bytes : hostile) {
        const Result<LabelRecord> parse = ParseNameDisk(bytes);
        ASSERT_NE(parse.message(), "");
        ExpectPrintable(parse.message());
        // ExpectPrintable alone would also accept a message that silently dropped the bytes.
        // Looking for the left arrow, the code page 437 glyph of 0x1B, proves that they are shown.
        EXPECT_NE(parse.message().find("\xE2\x86\x90"), std::string::npos)  // ESC as its arrow
            << parse.message();
    }
}

TEST(ParseNameList, TakesOneNameALineWhateverTheLineEnd) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> names;
    };
    // A line end closes a name and does not open another, so three ended lines give three names
    // and no empty fourth. The row with zero bytes passes its length of 5, as a string built from
    // the bare literal would stop at the first zero.
    const Case cases[] = {
        {"as tavello writes it", NamesFile({"A.COM", "B.EXE"}), {"A.COM", "B.EXE"}},
        {"no names", NamesFile({}), {}},
        {"an empty name is a name", NamesFile({"A", "", "C"}), {"A", "", "C"}},
        {"LF and CR line ends", "A\nB\rC\r\n", {"A", "B", "C"}},
        {"no end-of-file byte, last line unended", "A\r\nB", {"A", "B"}},
        {"zero bytes skipped", std::string("A\0B\r\n", 5) + std::string(20, '\0'), {"AB"}},
        {"nothing after the end-of-file byte",
         "A\r\n\x1A"
         "B\r\n",
         {"A"}},
        {"commas and quotes are part of names", "\"Q\",R\r\n", {"\"Q\",R"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The limit of 300 is far above any row's count, so the flag for further names has to stay
        // false.
        const NamesParse parse = ParseNameList(c.bytes, 300);
        EXPECT_EQ(parse.names, c.names);
        EXPECT_FALSE(parse.more);
    }
}

TEST(ParseNameList, StopsInARunOfZeroBytesLongerThanAnyFillerTavelloWrites) {
    const std::string names = "A.COM\r\nB.EXE\r\n";
    // A run of exactly kMaxNameFiller zeros is still accepted, even with another name behind it;
    // one more zero sets the flag. The two names read before the run are kept, and the C after it
    // is not reached.
    EXPECT_FALSE(ParseNameList(names + std::string(kMaxNameFiller, '\0') + "C\r\n", 5).filler);
    const NamesParse cut = ParseNameList(names + std::string(kMaxNameFiller + 1, '\0') + "C", 5);
    EXPECT_TRUE(cut.filler);
    EXPECT_EQ(cut.names.size(), 2u);
}

// The counted names, then eight gigabytes of a sparse file's zeros and no end-of-file byte:
// the reading stops a bounded way into them, with a message.
TEST(ReadLabelFolder, RefusesASparseNameListAfterABoundedFiller) {
    const tavello::testing::ScratchFolder folder;
    std::string names;
    // The names are written as bare lines so that no end-of-file byte stops the reading before it
    // comes to the zeros.
    for (const std::string& name : Names(23)) names += dos::PlainLine(name);
    folder.Put("TEMPFILE.ZQW", names);
    // truncate lengthens the file with a hole that reads as zeros, so the test needs almost no
    // disk space on file systems with sparse files. The LL suffix matters: 8 shifted by 30 does
    // not fit a 32-bit int.
    ASSERT_EQ(::truncate(folder.File("TEMPFILE.ZQW").c_str(), 8LL << 30), 0);
    // The count of 23 equals the names in the list, so the zeros are the only thing left to
    // complain about.
    folder.Put("NAMEDISK.ZQW", RecordFile(Record("SPARSE", 23)));
    const Result<LabelInput> read = ReadLabelFolder(folder.path());
    EXPECT_EQ(read.message(),
              "TEMPFILE.ZQW holds more than 64 KiB of zero bytes after 23 names, which tavello "
              "never writes: it was not made by tavello");
}

TEST(ParseNameList, StopsAtTheLimitAndCutsLinesLongerThanAnItem) {
    // Four of the ten names are returned, and the flag tells the caller that the list went on.
    const NamesParse limited = ParseNameList(NamesFile(Names(10)), 4);
    EXPECT_EQ(limited.names.size(), 4u);
    EXPECT_TRUE(limited.more);
    const NamesParse long_line = ParseNameList(std::string(10'000'000, 'N') + "\r\n", 5);
    // A single name means the tail of the overlong line is dropped, not carried over as further
    // names.
    ASSERT_EQ(long_line.names.size(), 1u);
    EXPECT_EQ(long_line.names[0].size(), dos::kMaxItemLength);
}

// Runs the reader against a disk held in memory. GoogleTest builds a new fixture for each test, so
// every test starts with an empty disk and no faults.
class ReadLabelFilesTest : public ::testing::Test {
  protected:
    // The record's count and the list of names are given separately, so a test can make them
    // disagree.
    void Put(const LabelRecord& record, const std::vector<std::string>& names) {
        disk_.Put("NAMEDISK.ZQW", RecordFile(record));
        disk_.Put("TEMPFILE.ZQW", NamesFile(names));
    }
    Result<LabelInput> Read() { return ReadLabelFiles(disk_, "/work/disk1"); }
    MemoryDisk disk_;
};

TEST_F(ReadLabelFilesTest, GivesTheRecordAndTheNames) {
    Put(Record("GAMES", 3, {"c"}), {"A", "B", "C"});
    const Result<LabelInput> read = Read();
    ASSERT_TRUE(read.ok()) << read.message();
    EXPECT_EQ(read->names, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(read->record.comments[0], "c");
    // Success must leave no file open on the disk; the disk error test below asks the same of a
    // failed read.
    EXPECT_FALSE(disk_.IsOpen());
}

TEST_F(ReadLabelFilesTest, SaysToRunTavelloWhenAFileIsMissing) {
    Result<LabelInput> read = Read();
    EXPECT_EQ(read.message(), "NAMEDISK.ZQW not found in /work/disk1: run tavello first");
    // A count of 0 would agree with an empty list, yet a missing TEMPFILE.ZQW must still be
    // reported as missing. The two steps also show that NAMEDISK.ZQW is the one named when both
    // are absent.
    disk_.Put("NAMEDISK.ZQW", RecordFile(Record("GAMES", 0)));
    read = Read();
    EXPECT_EQ(read.message(), "TEMPFILE.ZQW not found in /work/disk1: run tavello first");
}

TEST_F(ReadLabelFilesTest, RefusesNamesThatDoNotMatchTheCount) {
    Put(Record("GAMES", 3), {"A", "B"});
    EXPECT_EQ(Read().message(),
              "TEMPFILE.ZQW holds 2 names but NAMEDISK.ZQW counts 3: the two files are not "
              "from the same run of tavello");
    // With too many names the message says "more than 2" instead of 50, because reading stops at
    // the count and the total is never known.
    Put(Record("GAMES", 2), Names(50));
    EXPECT_EQ(Read().message(),
              "TEMPFILE.ZQW holds more than 2 names but NAMEDISK.ZQW counts 2: the two files "
              "are not from the same run of tavello");
}

TEST_F(ReadLabelFilesTest, ReportsADiskErrorWithItsNumber) {
    Put(Record("GAMES", 1), {"A"});
    // The 72 given here is the number that has to come back in the message.
    disk_.AddFault({MemoryDisk::Op::kReadRecord, "TEMPFILE.ZQW", 1, 72});
    EXPECT_EQ(Read().message(), "TEMPFILE.ZQW cannot be read (DOS error 72) in /work/disk1");
    EXPECT_FALSE(disk_.IsOpen());
}

TEST_F(ReadLabelFilesTest, TakesTenMegabyteFilesWithoutTrouble) {
    constexpr std::size_t kTenMegabytes = 10 << 20;
    // A huge 301st line after the 300 names the record counts.
    std::string names;
    for (const std::string& name : Names(300)) names += dos::PlainLine(name);
    disk_.Put("TEMPFILE.ZQW", WholeFile(names + std::string(kTenMegabytes, 'x') + "\r\n"));
    // The escape bytes follow a complete record and must not spoil it: the complaint expected
    // below is about the names, so the record was accepted.
    disk_.Put("NAMEDISK.ZQW", RecordFile(Record("BIG", 300)) + std::string(kTenMegabytes, '\x1B'));
    Result<LabelInput> read = Read();
    EXPECT_NE(read.message().find("holds more than 300 names"), std::string::npos)
        << read.message();

    // Ten megabytes of escape bytes where the comments belong, with no end-of-file byte.
    const std::string line = "\"BIG                \",\" 300\",1,2,\"2S\"\r\n";
    // With no quote or line end among them, the escape bytes form one comment line, and its
    // reported length is the whole 10 << 20 = 10485760.
    disk_.Put("NAMEDISK.ZQW", line + std::string(kTenMegabytes, '\x1B'));
    read = Read();
    EXPECT_NE(read.message().find("comment line 1"), std::string::npos) << read.message();
    EXPECT_NE(read.message().find("is 10485760 characters long"), std::string::npos)
        << read.message();
    // The message may quote some of that line, so the quoted bytes have to be made printable as
    // well.
    ExpectPrintable(read.message());
}

}  // namespace
}  // namespace tvl::label
