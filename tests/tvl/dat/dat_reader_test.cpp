// DATs in each of their three forms read to the same games and roms, and DATs that are
// malformed, not DATs, or built to exhaust memory or time refused with their file and line.
#include "dat/dat_reader.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tvl::dat {
namespace {

// The digest as the reader must hand it back. The XML and clrmamepro samples write its first half
// in capitals and the software list writes it in lower case, so one constant fits all three only
// when the reader lowers the case of digests.
constexpr const char* kSha1 = "0123456789abcdef0123456789abcdef01234567";

// One input and a word on it. For kForms the description is a label for the trace; for the
// malformed DATs it is the start of the message expected, and the text itself serves as the trace.
struct FormCase {
    const char* description;
    const char* text;
};

// A game of two diskettes (the second a bad dump), and a game of one with no dump known.
const FormCase kForms[] = {
    {"Logiqx XML",
     R"DAT(<?xml version="1.0"?>
<!DOCTYPE datafile PUBLIC "-//DAT//EN" "http://example.invalid/datafile.dtd">
<datafile>
  <header><name>PC Set</name><description>PC Set (2026)</description><version>7</version></header>
  <game name="Quest">
    <description>Quest &amp; Co (1987)</description>
    <rom name="Quest (Disk 1).img" size="368640" crc="0A1B2C3D" md5="" sha1="0123456789ABCDEF0123456789abcdef01234567"/>
    <rom name="Quest (Disk 2).img" size="0x5A000" crc="deadbeef" status="baddump"/>
  </game>
  <machine name="Lost"><rom name="lost.img" size="1" status="nodump"/></machine>
</datafile>
)DAT"},
    {"clrmamepro text",
     R"DAT(clrmamepro (
	name "PC Set"
	description "PC Set (2026)"
	version 7
)

game (
	name Quest
	description "Quest & Co (1987)"
	rom ( name "Quest (Disk 1).img" size 368640 crc 0A1B2C3D sha1 0123456789ABCDEF0123456789abcdef01234567 )
	rom ( name "Quest (Disk 2).img" size 368640 crc deadbeef flags baddump )
	sample ( name unused ( nested ) )
)
machine ( name Lost rom ( name lost.img size 1 nodump ) )
)DAT"},
    {"software list",
     R"DAT(<?xml version="1.0"?>
<!DOCTYPE softwarelist [
<!ELEMENT softwarelist (software+)>
<!ATTLIST softwarelist name CDATA #REQUIRED>
]>
<softwarelist name="PC Set" description="PC Set (2026)">
  <software name="Quest">
    <description>Quest &amp; Co (1987)</description>
    <part name="flop1" interface="floppy_5_25">
      <dataarea name="flop" size="368640">
        <rom name="Quest (Disk 1).img" size="368640" crc="0a1b2c3d" sha1="0123456789abcdef0123456789abcdef01234567" offset="0"/>
        <rom size="368640" offset="0" loadflag="continue"/>
      </dataarea>
    </part>
    <part name="flop2" interface="floppy_5_25">
      <dataarea name="flop" size="368640">
        <rom name="Quest (Disk 2).img" size="368640" crc="DEADBEEF" offset="0" status="baddump"/>
      </dataarea>
    </part>
  </software>
  <software name="Lost"><part name="flop1"><dataarea name="flop">
    <rom name="lost.img" size="1" status="nodump"/></dataarea></part></software>
</softwarelist>
)DAT"},
};

// The three samples differ on purpose in spelling and agree in meaning, so one set of expectations
// runs over each of them. A field added to one sample needs its counterpart in the other two.
TEST(ReadDat, EveryFormGivesTheSameGamesAndRoms) {
    for (const FormCase& form : kForms) {
        SCOPED_TRACE(form.description);
        TextDatStream stream(form.text);
        const Result<Dat> read = ReadDat(stream, "sets/pc.dat");
        ASSERT_TRUE(read.ok()) << read.message();
        EXPECT_EQ(read->file, "sets/pc.dat");
        EXPECT_EQ(read->name, "PC Set");
        EXPECT_EQ(read->description, "PC Set (2026)");
        ASSERT_EQ(read->games.size(), 2u);
        const Game& quest = read->games[0];
        EXPECT_EQ(quest.name, "Quest");
        EXPECT_EQ(quest.description, "Quest & Co (1987)");
        // Two roms, although the software list has a third rom element in its first part: the
        // nameless one with loadflag "continue" must neither count as a rom nor be refused for
        // lacking a name. The nested sample block of the clrmamepro text must be passed over as
        // well.
        ASSERT_EQ(quest.roms.size(), 2u);
        EXPECT_EQ(quest.roms[0].name, "Quest (Disk 1).img");
        EXPECT_EQ(quest.roms[0].size, 368640u);
        EXPECT_EQ(quest.roms[0].crc32, "0a1b2c3d");
        // The XML sample gives an empty md5 and the other two give none; both must come out as an
        // empty string.
        EXPECT_EQ(quest.roms[0].md5, "");
        EXPECT_EQ(quest.roms[0].sha1, kSha1);
        EXPECT_EQ(quest.roms[0].status, RomStatus::kGood);
        // The XML sample writes this size as 0x5A000, which is 5 * 65536 + 40960 = 368640, so
        // hexadecimal sizes must be read as well as decimal ones.
        EXPECT_EQ(quest.roms[1].size, 368640u);
        EXPECT_EQ(quest.roms[1].crc32, "deadbeef");
        EXPECT_EQ(quest.roms[1].status, RomStatus::kBadDump);
        // The entry is a machine in two of the samples and a software in the third; each must read
        // as a game.
        const Game& lost = read->games[1];
        EXPECT_EQ(lost.name, "Lost");
        EXPECT_EQ(lost.description, "Lost");  // none given: the name
        ASSERT_EQ(lost.roms.size(), 1u);
        EXPECT_EQ(lost.roms[0].status, RomStatus::kNoDump);
    }
}

TEST(ReadDat, ADatWithNoHeaderIsNamedByItsFile) {
    TextDatStream stream("<datafile><game name=\"g\"/></datafile>");
    const Result<Dat> read = ReadDat(stream, "sets/Quest Set.dat");
    ASSERT_TRUE(read.ok()) << read.message();
    // The folder is dropped and the extension kept: "sets/Quest Set.dat" gives "Quest Set.dat".
    // The description then falls back to that same name.
    EXPECT_EQ(read->name, "Quest Set.dat");
    EXPECT_EQ(read->description, "Quest Set.dat");
}

// A stream that gives `head`, then `count` bytes of `fill`, then `tail`, a piece at a time,
// counting what was asked of it: a DAT of a gigabyte never held anywhere.
class RepeatingStream : public DatStream {
  public:
    RepeatingStream(std::string head, char fill, std::uint64_t count, std::string tail)
        : head_(std::move(head)), fill_(fill), count_(count), tail_(std::move(tail)) {}
    // Fills the whole of `out` while bytes remain, so a short count means that the end was
    // reached, and zero that nothing was left. It works byte by byte from the position, which is
    // why no buffer of the full length is needed.
    Result<std::size_t> Read(std::span<char> out) override {
        std::size_t given = 0;
        while (given < out.size()) {
            // The place in the whole text, counting what this call has already given. With a head
            // of 10 bytes and a count of 5, place 12 is a fill byte and place 15 is tail byte 15 -
            // 10 - 5 = 0.
            const std::uint64_t at = position_ + given;
            if (at < head_.size()) {
                out[given++] = head_[at];
            } else if (at < head_.size() + count_) {
                out[given++] = fill_;
            } else if (at < head_.size() + count_ + tail_.size()) {
                out[given++] = tail_[at - head_.size() - count_];
            } else {
                break;
            }
        }
        // Moved on only after the loop, since `at` already adds `given`; moving it inside as well
        // would skip bytes.
        position_ += given;
        return given;
    }
    // How many bytes the reader has taken so far, which is what shows that a refusal came early.
    std::uint64_t read() const { return position_; }

  private:
    std::string head_;
    char fill_;
    std::uint64_t count_;
    std::string tail_;
    std::uint64_t position_ = 0;
};

constexpr std::uint64_t kGigabyte = std::uint64_t{1} << 30;

// The text is given in the parts RepeatingStream takes, and `message` is the start of the refusal
// expected. A count of 0 makes the head the whole text, whatever the fill.
struct HostileCase {
    const char* description;
    std::string head;
    char fill;
    std::uint64_t count;
    std::string tail;
    const char* message;
};

TEST(ReadDat, HostileDatsAreRefusedAfterReadingLittle) {
    const std::string bomb =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE datafile [\n <!ENTITY a \"aaaaaaaaaa\">\n"
        " <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
        " <!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
        " <!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n"
        " <!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n"
        " <!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">\n"
        " <!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">\n"
        " <!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">\n"
        " <!ENTITY i \"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">\n"
        "]>\n<datafile><game name=\"&i;\"><description>&i;</description></game></datafile>\n";
    // Each case must run into a limit of its own: expansion of entities, outside entities, the
    // length of a tag, the length of a value in XML and in clrmamepro text, and the depth of
    // blocks. The long runs stay on one line, so the line number holds however far the reader got.
    const HostileCase cases[] = {
        {"an entity bomb", bomb, ' ', 0, "",
         "pc.dat:13: malformed XML: limit on input amplification"},
        {"an external entity",
         "<!DOCTYPE datafile [<!ENTITY x SYSTEM "
         "\"file:///etc/passwd\">]>\n<datafile>&x;</datafile>",
         ' ', 0, "", "pc.dat:1: an external or parameter entity"},
        {"a gigabyte of one attribute", "<datafile>\n<game name=\"", 'a', kGigabyte,
         "\"/></datafile>", "pc.dat:2: a tag or value longer than 256 KiB"},
        {"a gigabyte of one description", "<datafile>\n<game name=\"q\"><description>", 'a',
         kGigabyte, "</description></game></datafile>", "pc.dat:2: a value longer than 64 KiB"},
        {"a gigabyte of one clrmamepro value", "game (\n name \"", 'a', kGigabyte, "\" )",
         "pc.dat:2: a value longer than 64 KiB"},
        {"a gigabyte of nesting", "game (\n sample ", '(', kGigabyte, "",
         "pc.dat:2: blocks nested too deep"},
    };
    for (const HostileCase& hostile : cases) {
        SCOPED_TRACE(hostile.description);
        RepeatingStream stream(hostile.head, hostile.fill, hostile.count, hostile.tail);
        const Result<Dat> read = ReadDat(stream, "pc.dat");
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.kind(), FailureKind::kBadContent);
        // Only the start is compared, so that whatever detail follows it may vary.
        EXPECT_EQ(read.message().substr(0, std::string(hostile.message).size()), hostile.message)
            << read.message();
        // Refused within the first few megabytes: memory stays bounded whatever follows.
        EXPECT_LT(stream.read(), 8u << 20);
    }
}

TEST(ReadDat, MalformedDatsAreRefusedWithFileAndLine) {
    const FormCase cases[] = {
        {"pc.dat:3: malformed XML: ", "<datafile>\n<game name=\"a\">\n</datafile>\n"},
        {"pc.dat:2: malformed XML: ", "<datafile>\n<game name=\"a\">"},
        {"pc.dat:1: not a DAT file: its root element is <html>", "<html><body/></html>"},
        {"pc.dat:2: crc \"12345\" is not 8 hexadecimal digits",
         "<datafile>\n<game name=\"a\"><rom name=\"r\" crc=\"12345\"/></game></datafile>"},
        {"pc.dat:2: a rom without a name",
         "<datafile>\n<game name=\"a\"><rom size=\"1\"/></game></datafile>"},
        {"pc.dat:1: a game without a name", "<datafile><game><rom name=\"r\"/></game></datafile>"},
        {"pc.dat:2: the block opened here never ends",
         "clrmamepro ( name x )\ngame ( name a\n rom ( name b )\n"},
        {"pc.dat:3: a quoted value never ends", "game (\n name a\n description \"open\n"},
        {"pc.dat:2: sha1 \"xyz\" is not 40 hexadecimal digits",
         "game ( name a\n rom ( name b sha1 xyz ) )"},
        {"pc.dat:2: size \"12k\" is not a number of bytes",
         "game ( name a\n rom ( name b size 12k ) )"},
        {"pc.dat:1: not a DAT file", ""},
        {"pc.dat:1: not a DAT file", "just some words\n"},
    };
    for (const FormCase& malformed : cases) {
        SCOPED_TRACE(malformed.text);
        TextDatStream stream(malformed.text);
        const Result<Dat> read = ReadDat(stream, "pc.dat");
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.kind(), FailureKind::kBadContent);
        const std::string expected = malformed.description;
        EXPECT_EQ(read.message().substr(0, expected.size()), expected) << read.message();
    }
}

TEST(LooksLikeDat, TellsTheThreeFormsFromOtherText) {
    // A UTF-8 byte order mark and blanks may come before the XML declaration, and line ends before
    // a clrmamepro block.
    EXPECT_TRUE(LooksLikeDat("\xEF\xBB\xBF  <?xml version=\"1.0\"?>"));
    EXPECT_TRUE(LooksLikeDat("\r\nclrmamepro (\n"));
    EXPECT_TRUE(LooksLikeDat("game("));
    EXPECT_FALSE(LooksLikeDat("This is a README.\n"));
    // The start of a DOS boot sector, 3 bytes of jump and 8 of name, hence the length of 11. Its
    // second byte, 0x3C, is the character '<', which must not be enough to pass for XML.
    EXPECT_FALSE(LooksLikeDat(std::string_view("\xEB\x3C\x90MSDOS5.0", 11)));
}

}  // namespace
}  // namespace tvl::dat
