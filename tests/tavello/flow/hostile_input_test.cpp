// Work files that another program may have written badly, or on purpose: each ends in the
// program's own report or in a normal run, never in a crash or a hang.
#include <gtest/gtest.h>

#include <random>

#include "support/scripted_run.hpp"

namespace tavello::testing {
namespace {

const std::vector<std::string> kKeys = {"x", "games\r", "n", "a comment\r", "\r"};

std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

struct HostileCase {
    const char* what;
    std::function<void(MemoryDisk&)> setup;
    // The report expected ("fatal error  62  occurred at line  1470"), or "" for a normal end.
    std::string report;
};

TEST(HostileInput, EndsInTheReportOrANormalRun) {
    std::string many_names;
    for (int i = 0; i < 10000; ++i) many_names += "F" + std::to_string(i) + ".COM\r\n";
    const std::vector<HostileCase> cases = {
        {"a 70,000-byte line in TEMPLIB.ZQW",
         // Cut into items of 255 characters: 275 names, within the room of the list.
         [](MemoryDisk& d) {
             d.Put("TEMPLIB.ZQW", DosFile(std::string(70000, 'N') + "\r\nEND\r\n"));
         },
         ""},
        {"a 70,000-byte line in DISKLTR.ZQW",
         [](MemoryDisk& d) { d.Put("DISKLTR.ZQW", std::string(70000, 'Q')); }, ""},
        {"a binary TEMPLIB.ZQW without end-of-file byte",
         [](MemoryDisk& d) { d.Put("TEMPLIB.ZQW", RandomBytes(3000, 7)); }, ""},
        {"TEMPSTAT.ZQW of letters",
         [](MemoryDisk& d) { d.Put("TEMPSTAT.ZQW", DosFile("two,five,one,three\r\n")); },
         "fatal error  13  occurred at line  1040"},
        {"TEMPSTAT.ZQW with a number beyond single precision",
         [](MemoryDisk& d) { d.Put("TEMPSTAT.ZQW", DosFile("2,512,1e39,354\r\n")); },
         "fatal error  6  occurred at line  1040"},
        {"10,000 names", [&](MemoryDisk& d) { d.Put("TEMPLIB.ZQW", DosFile(many_names)); },
         "fatal error  9  occurred at line  1470"},
        {"a folder named TEMPLIB.ZQW",
         [](MemoryDisk& d) {
             d.Remove("TEMPLIB.ZQW");
             d.Remove("TEMPSTAT.ZQW");
             d.PutFolder("TEMPLIB.ZQW");
         },
         "fatal error  75  occurred at line  360"},
        {"a folder named NAMEDISK.ZQW", [](MemoryDisk& d) { d.PutFolder("NAMEDISK.ZQW"); },
         "fatal error  75  occurred at line  1090"},
        {"escape sequences and control bytes in DISKLTR.ZQW",
         [](MemoryDisk& d) { d.Put("DISKLTR.ZQW", DosFile("\x1b]0;x\x07\x1b[2J\r\n")); }, ""},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedRun run;
        run.PutUsualFiles(ManyNames(23));
        c.setup(run.disk);
        run.Run(kKeys);
        EXPECT_EQ(run.outcome.exit_status, 0);
        EXPECT_FALSE(run.outcome.keyboard_ended) << Dump(run.screen);
        EXPECT_FALSE(run.disk.IsOpen());
        if (c.report.empty()) {
            EXPECT_EQ(run.screen.CursorRow(), 16) << Dump(run.screen);
            EXPECT_TRUE(run.disk.Has("NAMEDISK.ZQW"));
        } else {
            bool found = false;
            for (int row = 1; row <= 25; ++row) found = found || Row(run.screen, row) == c.report;
            EXPECT_TRUE(found) << Dump(run.screen);
        }
    }
}

TEST(HostileInput, ControlBytesFromDiskLtrStayCharactersOfTheScreen) {
    ScriptedRun run;
    run.PutUsualFiles({"A.COM"});
    run.disk.Put("DISKLTR.ZQW", DosFile("\x1b[2J\r\n"));
    run.Run(kKeys);
    ASSERT_GE(run.screens.size(), 2u);
    // The drive is the first two characters, ESC and "[", held as PC characters: the
    // terminal shows ESC as its arrow glyph, never as the byte itself.
    EXPECT_EQ(run.screens[1].At(5, 56).ch, 0x1B);
    EXPECT_EQ(run.screens[1].At(5, 57).ch, '[');
    EXPECT_EQ(Cells(run.screens[1], 5, 56, 57), "←[");
}

}  // namespace
}  // namespace tavello::testing
