// The catalogue reader, bytes in, rows out: the CSV forms a spreadsheet or an editor writes,
// the two encodings, and every refusal naming its line, with the rows after a bad one still read.
#include "batch/catalog.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tvl::batch {
namespace {

using namespace std::string_literals;

const std::string kHeader = "image,name,master,comment 1,comment 2\r\n";

// A row as one line: line|image|name|master|comments up to the last one given|error.
std::string Show(const CatalogRow& row) {
    std::string comments;
    // Becomes the number of comments up to the last one with text. {"one", "", "three"} gives 3
    // and prints as one;;three, while a row without comments keeps 0 and prints nothing.
    int last = 0;
    for (int i = 0; i < 8; ++i)
        if (!row.comments[static_cast<std::size_t>(i)].empty()) last = i + 1;
    for (int i = 0; i < last; ++i) {
        // The separator goes in front of each comment but the first, so an empty one still leaves
        // its semicolon and the later ones keep their place.
        if (i > 0) comments += ";";
        comments += row.comments[static_cast<std::size_t>(i)];
    }
    // The error comes last so that an expected row may stop partway through it; a row without an
    // error ends in the bar. Semicolons and bars inside a field are not escaped, so the case data
    // keeps clear of both.
    return std::to_string(row.line) + "|" + row.image + "|" + row.name + "|" +
           (row.master ? "y" : "n") + "|" + comments + "|" + row.error;
}

// One run of ReadCatalog: the bytes of a whole file, header included, and the rows that must come
// out, in file order.
struct CatalogCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> rows;  // Show() of each row; an error given as its start is enough
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// CatalogCase. Without it a failure would dump the bytes of the struct instead of the sentence
// that names the case.
void PrintTo(const CatalogCase& c, std::ostream* os) { *os << c.what; }

std::vector<CatalogCase> Cases() {
    return {
        {"missing columns are empty, the last line needs no line end",
         kHeader + "a.img,GAMES,n,First line,Second line\r\nb.img,Tools,y",
         {"2|a.img|GAMES|n|First line;Second line|", "3|b.img|Tools|y||"}},
        {"LF, lone CR and CR LF all end lines; blank lines and empty rows are skipped",
         "image\n\na.img,A,n\r\n,,,\rb.img,B,n\r\n\r\n",
         {"3|a.img|A|n||", "5|b.img|B|n||"}},
        {"quoted fields keep commas and blanks",
         kHeader + "a.img,\"Say, hi\",n,\"one, two\",\"  indented\"\r\n",
         {"2|a.img|Say, hi|n|one, two;  indented|"}},
        // The quote reads back as the CSV wrote it, and the row is refused: tavello's fields
        // do not take it, and the label would show the text without it.
        {"a doubled quote in the name or a comment is refused, naming the column",
         kHeader + "a.img,\"Say \"\"hi\"\"\",n,\"one, two\"\r\n" +
             "b.img,B,n,ok,\"He said \"\"yes\"\"\"\r\n",
         {"2|a.img|Say \"hi\"|n|one, two|the name holds a double quote, which tavello refuses in "
          "a name or a comment",
          "3|b.img|B|n|ok;He said \"yes\"|comment 2 holds a double quote, which tavello refuses "
          "in a name or a comment"}},
        {"blanks of an unquoted field belong to it; image and master are trimmed",
         kHeader + " a.img , Name ,  Y  , note \r\n",
         {"2|a.img| Name |y| note |"}},
        {"an empty comment between two others stays empty",
         kHeader + "a.img,A,n,one,,three\r\n",
         {"2|a.img|A|n|one;;three|"}},
        {"a byte-order mark before the header is skipped",
         "\xEF\xBB\xBFimage,name\r\na.img,B\xC3\xA4r\r\n",
         {"2|a.img|B\xC3\xA4r|n||"}},
        {"bytes that are not UTF-8 are the PC character set",
         kHeader + "a.img,Caf\x82,n,\x9A"
                   "ber \xE1\r\n",
         {"2|a.img|Caf\xC3\xA9|n|\xC3\x9C"
          "ber \xC3\x9F|"}},
        {"an unterminated quote gives up its own line only",
         kHeader + "a.img,\"Games,n\r\nb.img,Tools,n\r\nc.img,Misc,n\r\n",
         {"2|a.img||n||unterminated quote", "3|b.img|Tools|n||", "4|c.img|Misc|n||"}},
        {"a quote left open until a stray quote further on gives up its line only",
         kHeader + "a.img,\"Games,n\r\nb.img,Tools,n\r\nc.img,Mi\"sc,n\r\nd.img,D,n\r\n",
         {"2|a.img||n||unterminated quote", "3|b.img|Tools|n||",
          "4|c.img||n||a double quote out of place", "5|d.img|D|n||"}},
        {"text after a closing quote is refused",
         kHeader + "a.img,\"Games\"x,n\r\nb.img,B,n\r\n",
         {"2|a.img||n||a double quote out of place", "3|b.img|B|n||"}},
        {"a quoted line break is read and refused, the row after it stands",
         kHeader + "a.img,A,n,\"two\r\nlines\"\r\nb.img,B,n\r\n",
         {"2|a.img|A|n|two\r\nlines|comment 1 holds a line break", "4|b.img|B|n||"}},
        {"a quoted cell runs on over a line that holds no quote, which is no row of its own",
         kHeader + "a.img,A,n,\"one\r\nplain, middle\r\nend\"\r\nb.img,B,n\r\n",
         {"2|a.img|A|n|one\r\nplain, middle\r\nend|comment 1 holds a line break", "5|b.img|B|n||"}},
        {"twelve columns are too many, trailing empty columns are not",
         kHeader + "a.img,A,n,1,2,3,4,5,6,7,8,9\r\nb.img,B,n,1,2,3,4,5,6,7,8,,,\r\n",
         {"2|a.img|A|n|1;2;3;4;5;6;7;8|too many columns: 12, at most 11 (image, name, master, "
          "comment 1 to comment 8)",
          "3|b.img|B|n|1;2;3;4;5;6;7;8|"}},
        {"a name of 17 characters passes, of 18 is refused, counted in characters",
         kHeader + "a.img," + std::string(17, 'N') + ",n\r\nb.img," + std::string(18, 'N') +
             ",n\r\nc.img," +
             [] {
                 // Seventeen two-byte letters make 34 bytes but 17 characters, so this name passes
                 // only if the limit counts characters. A loop is needed because std::string(n, c)
                 // repeats a single char.
                 std::string s;
                 for (int i = 0; i < 17; ++i) s += "\xC3\x84";
                 return s;
             }() +
             ",n\r\n",
         {"2|a.img|" + std::string(17, 'N') + "|n||",
          "3|b.img|" + std::string(18, 'N') + "|n||the name has 18 characters, at most 17",
          "4|c.img|" +
              [] {
                  // The same 34 bytes as in the input, since an accepted name comes back
                  // unchanged.
                  std::string s;
                  for (int i = 0; i < 17; ++i) s += "\xC3\x84";
                  return s;
              }() +
              "|n||"}},
        {"a comment of 64 characters passes, of 65 is refused",
         kHeader + "a.img,A,n," + std::string(64, 'c') + "\r\nb.img,B,n,x," + std::string(65, 'c') +
             "\r\n",
         {"2|a.img|A|n|" + std::string(64, 'c') + "|",
          "3|b.img|B|n|x;" + std::string(65, 'c') + "|comment 2 has 65 characters, at most 64"}},
        {"characters the PC set lacks, control codes and tabs are refused",
         kHeader + "a.img,5\xE2\x82\xAC,n\r\nb.img,B,n,\xE2\x98\xBA\r\nc.img,C,n,a\tb\r\n",
         {"2|a.img|5\xE2\x82\xAC|n||the name holds \"\xE2\x82\xAC\", which the PC character set "
          "does not have",
          "3|b.img|B|n|\xE2\x98\xBA|comment 1 holds \"\xE2\x98\xBA\", a control code of the PC "
          "character set, which cannot be typed",
          "4|c.img|C|n|a\tb|comment 1 holds a tab"}},
        {"master takes y, yes, n, no and empty in any case; anything else is refused",
         kHeader + "a,A,YES\r\nb,B,No\r\nc,C,\r\nd,D,maybe\r\n",
         {"2|a|A|y||", "3|b|B|n||", "4|c|C|n||", "5|d|D|n||master is \"maybe\", not y or n"}},
        {"a row without an image is refused",
         kHeader + ",Name,n\r\n",
         {"2||Name|n||no image named in the first column"}},
        {"the same image twice: the later row is refused and names the first",
         kHeader + "disks/a.img,A,n\r\nb.img,B,n\r\ndisks/./a.img,C,n\r\n",
         {"2|disks/a.img|A|n||", "3|b.img|B|n||",
          "4|disks/./a.img|C|n||image disks/./a.img is already in the row at line 2"}},
        {"one image under doubled slashes, dots and .. is the same; names of dots are others",
         kHeader + "a/b.img,A\r\na//b.img,B\r\n./a/./b.img,C\r\na/c/../b.img,D\r\n" +
             "a/.b.img,E\r\na/..b.img,F\r\n/x/../a/b.img,G\r\n//a/b.img,H\r\na/b.img,I\r\n",
         {"2|a/b.img|A|n||", "3|a//b.img|B|n||image a//b.img is already in the row at line 2",
          "4|./a/./b.img|C|n||image ./a/./b.img is already in the row at line 2",
          "5|a/c/../b.img|D|n||image a/c/../b.img is already in the row at line 2",
          "6|a/.b.img|E|n||", "7|a/..b.img|F|n||", "8|/x/../a/b.img|G|n||",
          "9|//a/b.img|H|n||image //a/b.img is already in the row at line 8",
          "10|a/b.img|I|n||image a/b.img is already in the row at line 2"}},
        {"several problems of one row are all given",
         kHeader + "a.img," + std::string(18, 'x') + ",q\r\n",
         {"2|a.img|" + std::string(18, 'x') +
          "|n||the name has 18 characters, at most 17; master is \"q\", not y or n"}},
        {"nothing at all, and a header alone, give no rows", "", {}},
    };
}

class CatalogTest : public ::testing::TestWithParam<CatalogCase> {};

// Refused rows stand in catalog.rows too, with their error set, so they count towards the size and
// are compared like the others.
TEST_P(CatalogTest, ReadsRows) {
    const CatalogCase& c = GetParam();
    const Catalog catalog = ReadCatalog(c.bytes);
    // Must stop the test on a mismatch: the loop runs to the expected count and would read past
    // the end of a shorter catalog.rows.
    ASSERT_EQ(catalog.rows.size(), c.rows.size());
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i + 1));
        const std::string shown = Show(catalog.rows[i]);
        // Cutting to the expected length makes this a starts-with test, so "unterminated quote"
        // also accepts further words after it. substr clamps the length, so a shown row that is
        // too short just compares unequal.
        EXPECT_EQ(shown.substr(0, c.rows[i].size()), c.rows[i]);
        // An expected row that ends with its error's full text must match it exactly.
        if (c.rows[i].back() == '|') {
            // A bar at the end means that no error is expected, and the starts-with test alone
            // would let any error text follow it. back() needs a non-empty string, which holds
            // because each expected row starts with its line number.
            EXPECT_EQ(shown, c.rows[i]);
        }
    }
}

// The tests are numbered by their place in Cases(), so a case put in the middle renames those
// after it.
INSTANTIATE_TEST_SUITE_P(Catalogs, CatalogTest, ::testing::ValuesIn(Cases()));

TEST(CatalogEncodingTest, TellsUtf8FromThePcCharacterSet) {
    // Plain ASCII reads the same in both encodings, and such a file is reported as UTF-8.
    EXPECT_EQ(ReadCatalog(kHeader + "a.img,plain\r\n").encoding, CatalogEncoding::kUtf8);
    EXPECT_EQ(ReadCatalog(kHeader + "a.img,\xC3\xA9t\xC3\xA9\r\n").encoding,
              CatalogEncoding::kUtf8);
    // A lone 0x82 is never UTF-8; read as the PC set it is é.
    const Catalog pc = ReadCatalog(kHeader + "a.img,\x82t\x82\r\n");
    EXPECT_EQ(pc.encoding, CatalogEncoding::kCp437);
    ASSERT_EQ(pc.rows.size(), 1u);
    // Rows hold UTF-8 whatever the file was written in: each 0x82 has become the two bytes C3 A9.
    EXPECT_EQ(pc.rows[0].name, "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(pc.rows[0].error, "");
}

TEST(CatalogHeaderTest, RefusesAFirstRowThatIsNotTheHeader) {
    const Catalog plain = ReadCatalog("\r\na.img,A,n\r\nb.img,B,n\r\n");
    EXPECT_EQ(plain.error,
              "line 2: the first row must be the header, image,name,master,comment 1 to comment "
              "8; its first column is \"a.img\", not \"image\"");
    // Without a header nothing is read, not even the well-formed row of b.img.
    EXPECT_TRUE(plain.rows.empty());

    // A first column too long for a line of the terminal, from a file that is no catalogue,
    // is shown by its first 40 characters and its length.
    const Catalog binary = ReadCatalog(std::string(10240, '\0'));
    // The zero bytes form one field, each counted as a character. The expected 40 are built with
    // std::string because a literal would be cut at its first NUL.
    EXPECT_EQ(binary.error,
              "line 1: the first row must be the header, image,name,master,comment 1 to comment "
              "8; its first column is \"" +
                  std::string(40, '\0') + "\"... (10240 characters), not \"image\"");
    // 40 + 2 = 42 characters in 44 bytes: the length is given in characters, and the cut falls
    // just before the first é.
    const Catalog wide = ReadCatalog(std::string(40, 'x') + "\xC3\xA9\xC3\xA9,name\r\n");
    EXPECT_EQ(wide.error,
              "line 1: the first row must be the header, image,name,master,comment 1 to comment "
              "8; its first column is \"" +
                  std::string(40, 'x') + "\"... (42 characters), not \"image\"");
    // 39 + 1 = 40 characters, exactly the limit, so the text is shown whole and without a length.
    // It has 41 bytes, and a cut by bytes would split the é.
    const Catalog forty = ReadCatalog(std::string(39, 'x') + "\xC3\xA9,name\r\n");
    EXPECT_EQ(forty.error,
              "line 1: the first row must be the header, image,name,master,comment 1 to comment "
              "8; its first column is \"" +
                  std::string(39, 'x') + "\xC3\xA9\", not \"image\"");

    // The first column is recognised in any case and with blanks around it, and the header may
    // stop after two columns.
    const Catalog header = ReadCatalog(" Image ,Name\r\na.img,A\r\n");
    EXPECT_EQ(header.error, "");
    EXPECT_EQ(header.rows.size(), 1u);
    const Catalog broken = ReadCatalog("\"image,name\r\n");
    // rfind with position 0 tries the start only, so a result of 0 means the message begins with
    // this text. What follows "unterminated" is left open.
    EXPECT_EQ(broken.error.rfind("line 1: the first row must be the header, image,name,master,"
                                 "comment 1 to comment 8, and it cannot be read: unterminated",
                                 0),
              0u)
        << broken.error;
}

TEST(CatalogLineTest, ALineOf64KiBIsReadAndALongerOneRefusesTheCatalogue) {
    // ".img" and ",A" add 6 bytes, so the line comes to exactly kMaxCatalogLine; the CR LF after
    // it does not count.
    const std::string path(kMaxCatalogLine - 6, 'p');  // with ",A,n" and the ".img"
    const Catalog longest = ReadCatalog("image\n" + path + ".img,A\r\n");
    EXPECT_EQ(longest.error, "");
    ASSERT_EQ(longest.rows.size(), 1u);
    // The whole line less the 2 bytes of ",A": the path is not cut.
    EXPECT_EQ(longest.rows[0].image.size(), kMaxCatalogLine - 2);
    const Catalog longer = ReadCatalog("image\r\nb,B\n" + path + "x.img,A,\r\n");
    EXPECT_EQ(longer.error,
              "line 3 is longer than 64 KiB; a catalogue row is far shorter (is this a "
              "catalogue?)");
    EXPECT_TRUE(longer.rows.empty());
}

}  // namespace
}  // namespace tvl::batch
