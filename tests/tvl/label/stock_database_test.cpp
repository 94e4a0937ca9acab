// The label template database: its lengths and names read as the database means them, the
// real database of glabels-data (installed by tools/deps) gives the diskette products the
// places of the built-in stocks, and a small database of our own shows namespaces, several
// grids on a sheet, aliases of aliases, refused shapes and files that do not read.
#include "label/stock_database.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "label/label_stock.hpp"

namespace tvl::label {
namespace {

// All lengths come out in millimetres: an inch is 25.4, a point 1/72 inch and a pica 12 points, so
// "2.75in" gives 69.85 and a bare "5" about 1.76.
TEST(DatabaseLength, ReadsEveryUnitAndABareNumberAsPoints) {
    struct Case {
        const char* text;
        // A negative number can stand for a refusal because negative lengths are themselves
        // refused, as "-2mm" shows. Zero is a length like others and must be read.
        double mm;  // < 0: refused
    };
    // Blanks around the whole text are passed over, but one between the number and its unit is
    // not: " 3mm " reads, "3 mm" does not.
    const Case cases[] = {
        {"2.75in", 69.85}, {"70mm", 70},         {"1.5cm", 15}, {"1pc", 12 * 25.4 / 72},
        {"72pt", 25.4},    {"5", 5 * 25.4 / 72}, {" 3mm ", 3},  {"0", 0},
        {"", -1},          {"in", -1},           {"3 mm", -1},  {"3furlongs", -1},
        {"-2mm", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        const std::optional<double> length = DatabaseLength(c.text);
        if (c.mm < 0) {
            EXPECT_FALSE(length);
        } else {
            ASSERT_TRUE(length);
            EXPECT_NEAR(*length, c.mm, 1e-9);
        }
    }
}

// Products are compared by this key: small letters, each run of blanks, hyphens or underscores
// made one space, and none left at the ends. A gap within the number still counts, so "51 96" is
// another product than "5196".
TEST(ProductKey, IgnoresCaseAndTheKindOfGap) {
    EXPECT_EQ(ProductKey("Avery 5196"), "avery 5196");
    EXPECT_EQ(ProductKey("avery-5196"), ProductKey("Avery 5196"));
    EXPECT_EQ(ProductKey("  AVERY__5196 "), ProductKey("Avery 5196"));
    EXPECT_EQ(ProductKey("Brother DK-1201"), ProductKey("brother dk 1201"));
    EXPECT_NE(ProductKey("Avery 51 96"), ProductKey("Avery 5196"));
}

// Two stocks' places, sheet for sheet, to a hundredth of a millimetre.
void ExpectSamePlaces(const LabelStock& product, const LabelStock& built_in) {
    EXPECT_NEAR(product.sheet_width, built_in.sheet_width, 0.01);
    EXPECT_NEAR(product.sheet_height, built_in.sheet_height, 0.01);
    EXPECT_NEAR(product.label_width, built_in.label_width, 0.01);
    EXPECT_NEAR(product.label_height, built_in.label_height, 0.01);
    const std::vector<StockPlace> ours = StockPlaces(product);
    const std::vector<StockPlace> theirs = StockPlaces(built_in);
    // Stops this function before the loop would index past the shorter list. The places are
    // compared by index, so their order must agree as well as their positions.
    ASSERT_EQ(ours.size(), theirs.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE("place " + std::to_string(i + 1));
        EXPECT_NEAR(ours[i].x, theirs[i].x, 0.01);
        EXPECT_NEAR(ours[i].y, theirs[i].y, 0.01);
    }
}

TEST(InstalledDatabase, DisketteProductsHaveThePlacesOfTheBuiltInStocks) {
    const StockDatabase database = *ReadStockDatabase(kStockDatabaseFolder);
    ASSERT_TRUE(database.found) << "the label template database is missing: tools/deps installs "
                                << kStockDatabasePackage;
    // The first warning is streamed only when the expectation fails, and then there is one;
    // front() is not reached on an empty list.
    EXPECT_TRUE(database.warnings.empty()) << database.warnings.front();
    EXPECT_GT(database.products.size(), 1000u);

    struct Case {
        const char* product;
        const char* built_in;
        // Both in millimetres: 1.5875 is 1/16 inch, and 5 * 25.4 / 72 is 5 points, about 1.76.
        double radius, margin;
        const char* media;
    };
    const Case cases[] = {
        {"Avery 5196", "disk35-letter", 1.5875, 1.5875, "na_letter_8.5x11in"},
        {"avery-8196", "disk35-letter", 1.5875, 1.5875, "na_letter_8.5x11in"},  // an alias
        {"AVERY L7664", "disk35-a4", 2.5, 5 * 25.4 / 72, "iso_a4_210x297mm"},   // alias of 7664
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        const Result<LabelStock> product = ChooseStock(c.product, kStockDatabaseFolder);
        ASSERT_TRUE(product) << product.message();
        // The built-in stock is the measure here: a product read from the XML must land on the
        // same places, though its numbers come from another source.
        ExpectSamePlaces(*product, *ChooseStock(c.built_in));
        EXPECT_NEAR(product->corner_radius, c.radius, 1e-6);
        EXPECT_NEAR(product->padding, c.margin, 1e-6);
        EXPECT_EQ(product->media, c.media);
        EXPECT_EQ(product->description, "Diskette Labels");
    }
    // A file in the database's XML namespace reads as well as one without.
    const Result<LabelStock> hama = ChooseStock("Hama 50465", kStockDatabaseFolder);
    ASSERT_TRUE(hama) << hama.message();
    EXPECT_GT(hama->PerSheet(), 1);
}

// Such products are known but not drawable, so the whole message is compared: it names the product
// and its shape, which tells the user more than that nothing was found.
TEST(InstalledDatabase, RoundEllipticalAndCdLabelsAreRefusedWithTheReason) {
    const struct {
        const char* product;
        const char* message;
    } cases[] = {
        {"Avery L7676", "Avery L7676 is a CD label: only rectangular labels are drawn"},
        {"Avery 5294", "Avery 5294 is a round label: only rectangular labels are drawn"},
        {"JAC F-68102", "JAC F-68102 is an elliptical label: only rectangular labels are drawn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product);
        const Result<LabelStock> stock = ChooseStock(c.product, kStockDatabaseFolder);
        ASSERT_FALSE(stock);
        EXPECT_EQ(stock.kind(), FailureKind::kUsage);
        EXPECT_EQ(stock.message(), c.message);
    }
}

TEST(InstalledDatabase, StockListShowsTheProductsThatHoldTheWord) {
    // The word is in capitals while the description reads "Diskette Labels", so the search must
    // ignore case.
    const std::string list = *StockList("DISKETTE", kStockDatabaseFolder);
    // The built-in stocks stand in the same list as the products of the database.
    EXPECT_NE(list.find("disk35-letter\n"), std::string::npos);
    EXPECT_NE(list.find("\nAvery 5196\n    Diskette Labels\n    label 69.8 x 69.8 mm, sheet "
                        "215.9 x 279.4 mm, 3 across x 3 down"),
              std::string::npos)
        << list;
    // The line breaks on both sides make the match a whole line, so a longer product number that
    // starts the same would not pass for this one.
    EXPECT_NE(list.find("\nHerma 8803\n"), std::string::npos);
    EXPECT_EQ(list.find("\nAvery 5197\n"), std::string::npos);  // address labels
}

// Gives each test a folder of its own that holds one paper size. A test writes its template files
// with Write and then reads the database from Folder(), so no test sees another's templates.
class OwnDatabase : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the name it chose over the six X's, so it needs a string it may change,
        // and folder_ is set only after the call.
        std::string pattern =
            (std::filesystem::path(::testing::TempDir()) / "stock_database_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        // Templates name their paper by this id: size="A4" below means a sheet of 210 x 297 mm.
        Write("paper-sizes.xml", R"(<?xml version="1.0"?>
<Glabels-paper-sizes>
  <Paper-size id="A4" _name="A4" pwg_size="iso_a4" width="210mm" height="297mm"/>
</Glabels-paper-sizes>)");
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the database is read.
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(folder_ / name) << text;
    }
    std::string Folder() const { return folder_.string(); }

    std::filesystem::path folder_;
};

TEST_F(OwnDatabase, TwoGridsInterleaveInReadingOrderAndAliasesOfAliasesResolve) {
    // "3G" is an alias of "2G-B", which comes after it and is itself an alias of "2G". Resolving
    // each alias as it is met would therefore miss it.
    Write("test-templates.xml", R"(<?xml version="1.0"?>
<Glabels-templates xmlns="http://glabels.org/xmlns/3.0/">
  <Template brand="Acme" part="2G" size="A4" _description="Two grids">
    <Label-rectangle id="0" width="2cm" height="1in" round="3pt">
      <Markup-margin size="1mm"/>
      <Layout nx="1" ny="2" x0="10mm" y0="20mm" dx="0" dy="50mm"/>
      <Layout nx="2" ny="2" x0="100mm" y0="20mm" dx="40mm" dy="50mm"/>
    </Label-rectangle>
  </Template>
  <Template brand="Acme" part="3G" equiv="2G-B"/>
  <Template brand="Acme" part="2G-B" equiv="2G"/>
  <Template brand="Acme" part="Disc" size="A4" _description="Round">
    <Label-round id="0" radius="20mm"><Layout nx="1" ny="1" x0="0" y0="0"/></Label-round>
  </Template>
  <Template brand="Acme" part="Lost" equiv="Nothing"/>
  <Template brand="Acme" part="Bad" size="A4"><Label-rectangle width="x" height="1in"/></Template>
</Glabels-templates>)");
    const StockDatabase database = *ReadStockDatabase(Folder());
    ASSERT_TRUE(database.found);
    // The round "Disc" adds no warning: it stays in the database, and is refused with its reason
    // only when it is chosen.
    EXPECT_EQ(database.warnings.size(), 2u);  // "Bad" and "Lost"

    const Result<LabelStock> alias = ChooseStock("acme 3g", Folder());
    ASSERT_TRUE(alias) << alias.message();
    const LabelStock& stock = *alias;
    // The alias keeps its own name, written as the database has it and not as it was asked for,
    // and takes the measures of "2G".
    EXPECT_EQ(stock.name, "Acme 3G");
    EXPECT_DOUBLE_EQ(stock.label_width, 20);
    EXPECT_DOUBLE_EQ(stock.label_height, 25.4);
    EXPECT_NEAR(stock.corner_radius, 3 * 25.4 / 72, 1e-9);
    EXPECT_DOUBLE_EQ(stock.padding, 1);
    // The first grid gives 1 x 2 places and the second 2 x 2, together 6.
    EXPECT_EQ(stock.PerSheet(), 6);
    // Rows come before grids: the first grid's lower label at (10, 70) is fourth, after the whole
    // row at y = 20, and not second. The lower row lies at 20 + 50 = 70.
    const StockPlace expected[] = {{10, 20}, {100, 20}, {140, 20}, {10, 70}, {100, 70}, {140, 70}};
    const std::vector<StockPlace> places = StockPlaces(stock);
    ASSERT_EQ(places.size(), 6u);
    for (std::size_t i = 0; i < places.size(); ++i) {
        SCOPED_TRACE("place " + std::to_string(i + 1));
        EXPECT_DOUBLE_EQ(places[i].x, expected[i].x);
        EXPECT_DOUBLE_EQ(places[i].y, expected[i].y);
    }
    // --skip 2 starts at the third place of reading order; the seventh label on sheet 2.
    EXPECT_DOUBLE_EQ(SlotOf(stock, 2, 0).x, 140);
    // Sheets count from 0 here: 2 places skipped and label 4 make slot 6, the first of the second
    // sheet. For the count below, 2 + 5 = 7 slots need 2 sheets.
    EXPECT_EQ(SlotOf(stock, 2, 4).sheet, 1);
    EXPECT_EQ(SheetCount(stock, 2, 5), 2);

    EXPECT_EQ(ChooseStock("Acme Disc", Folder()).message(),
              "Acme Disc is a round label: only rectangular labels are drawn");
    // An alias whose target does not exist gives no product at all.
    EXPECT_FALSE(ChooseStock("Acme Lost", Folder()));
}

TEST_F(OwnDatabase, AFileThatDoesNotReadIsToldAndTheOthersStillCount) {
    // The tag never closes, so the file fails on its first line; the warning must give the file's
    // name and that line.
    Write("broken-templates.xml", "<Glabels-templates><Template brand=\"A\"");
    // This file has no namespace and writes `description` where the one above has `_description`;
    // both spellings are read.
    Write("good-templates.xml", R"(<Glabels-templates>
  <Template brand="Good" part="1" size="A4" description="Fine">
    <Label-rectangle width="50mm" height="30mm"><Layout nx="1" ny="1" x0="5mm" y0="5mm"/>
    </Label-rectangle>
  </Template></Glabels-templates>)");
    const StockDatabase database = *ReadStockDatabase(Folder());
    // Exactly one warning and one product: the broken file leaves nothing half read behind, and
    // the good one brings no complaint.
    ASSERT_EQ(database.warnings.size(), 1u);
    EXPECT_NE(database.warnings.front().find("broken-templates.xml:1: "), std::string::npos)
        << database.warnings.front();
    ASSERT_EQ(database.products.size(), 1u);
    EXPECT_EQ(database.products.front().stock.description, "Fine");
}

// A grid no sheet holds is left out before its places are counted or worked out: the count
// of a crafted template overflows an int, and its places would take minutes to lay out.
TEST_F(OwnDatabase, AGridPastTheMostLabelsASheetHoldsIsLeftOut) {
    const struct {
        const char* part;
        const char* layouts;
        int per_sheet;  // 0 when the product is left out
    } cases[] = {
        {"Overflow", R"(<Layout nx="65536" ny="65536" x0="0" y0="0" dx="10mm" dy="10mm"/>)", 0},
        {"Slow", R"(<Layout nx="300" ny="300" x0="0" y0="0" dx="10mm" dy="10mm"/>)", 0},
        {"Beyond int", R"(<Layout nx="2147483647" ny="2147483647" x0="0" y0="0"/>)", 0},
        {"Two grids past it together",
         R"(<Layout nx="100" ny="60" x0="0" y0="0" dx="10mm" dy="10mm"/>
            <Layout nx="100" ny="41" x0="0" y0="600mm" dx="10mm" dy="10mm"/>)",
         0},
        {"At the bound", R"(<Layout nx="100" ny="100" x0="0" y0="0" dx="10mm" dy="10mm"/>)",
         kMaxPlacesASheet},
    };
    // All the cases go into one file, so leaving out one template must not cost the others.
    std::string templates = "<Glabels-templates>\n";
    for (const auto& c : cases) {
        templates += std::string("<Template brand=\"Acme\" part=\"") + c.part +
                     "\" size=\"Other\" width=\"1000mm\" height=\"1000mm\" "
                     "description=\"Grid\"><Label-rectangle width=\"10mm\" height=\"10mm\">" +
                     c.layouts + "</Label-rectangle></Template>\n";
    }
    Write("grid-templates.xml", templates + "</Glabels-templates>");
    const StockDatabase database = *ReadStockDatabase(Folder());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        const Result<LabelStock> stock = ChooseStock(std::string("Acme ") + c.part, Folder());
        if (c.per_sheet == 0) {
            EXPECT_FALSE(stock);
            EXPECT_NE(std::find(database.warnings.begin(), database.warnings.end(),
                                std::string("Acme ") + c.part +
                                    ": more than 10000 labels a sheet, which no stock holds; "
                                    "left out"),
                      database.warnings.end());
            // A refused product has no stock to look into, so the checks below are only for the
            // one at the bound.
            continue;
        }
        ASSERT_TRUE(stock) << stock.message();
        EXPECT_EQ(stock->PerSheet(), c.per_sheet);
        const std::vector<StockPlace> places = StockPlaces(*stock);
        ASSERT_EQ(places.size(), static_cast<std::size_t>(c.per_sheet));
        // The last of 100 columns starts at 99 x 10 mm = 990, and the last row likewise, so the
        // grid just fills the sheet of 1000 mm.
        EXPECT_DOUBLE_EQ(places.back().x, 990);
        EXPECT_DOUBLE_EQ(places.back().y, 990);
        // 20001 labels fill two sheets of 10000 and leave one label for a third.
        EXPECT_EQ(SheetCount(*stock, 0, 20001), 3);
    }
}

TEST(MissingDatabase, BuiltInStocksStillWorkAndAProductSaysWhatToInstall) {
    const std::string nowhere = "/nonexistent/templates";
    EXPECT_TRUE(ChooseStock("disk35-a4", nowhere));
    // A stock given as a size needs no database either.
    EXPECT_TRUE(ChooseStock("70x52", nowhere));
    const Result<LabelStock> product = ChooseStock("Avery 5196", nowhere);
    EXPECT_FALSE(product);
    EXPECT_NE(product.message().find("the label template database is not installed "
                                     "(/nonexistent/templates; the Debian package glabels-data "
                                     "brings it)"),
              std::string::npos)
        << product.message();
    // The list is still given without the database: it shows the built-in stocks and names the
    // package that would bring the rest.
    const std::string list = *StockList("", nowhere);
    EXPECT_NE(list.find("disk525-cont\n"), std::string::npos);
    EXPECT_NE(list.find("glabels-data"), std::string::npos);
}

}  // namespace
}  // namespace tvl::label
