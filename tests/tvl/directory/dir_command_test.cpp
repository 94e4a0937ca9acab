// `tvl dir` as the user runs it: the summary on standard output, messages on standard error,
// the exit status, the three work files, and tavello run on them with its keys piped, whose
// label record must hold the free and used bytes mtools finds on the same image.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "support/disk_images.hpp"
#include "support/shell_in_folder.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tavello::testing;

// The figures are worked out twice from one image, by tvl and by mtools, and then once more by
// tavello from the work files. An error in reading the FAT therefore shows as a difference, with
// no free space written into the test by hand.
TEST(DirCommand, WritesTheWorkFilesAndTavelloFindsTheDisketteFigures) {
    const struct {
        int kilobytes;
        const char* format;
    } sizes[] = {{360, "FAT12 360K diskette"},
                 {1440, "FAT12 1.44M diskette"},
                 {2880, "FAT12 2.88M diskette"}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.kilobytes);
        const ScratchFolder scratch;
        const std::string image = scratch.File("games.img");
        // Five entries go in, but IO.SYS is hidden and --hidden is not given, so the summary,
        // TEMPLIB.ZQW and the label each count four. The folder GAMES counts as a name like any
        // file.
        tavello::testing::MakeDiskette(image, size.kilobytes,
                                       {{"COMMAND.COM", 25307},
                                        {"ZORK1.DAT", 84000},
                                        {"GAMES", 0, true},
                                        {"IO.SYS", 7000, false, "+h +s"},
                                        {"PAC.EXE", 40000}},
                                       "GAMES");
        const std::string work = scratch.File("work");
        fs::create_directory(work);
        const auto run = RunShell(Tvl("dir " + Quote(image) + " -C " + Quote(work)));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const auto mtools = tavello::testing::Mtools(image);
        // Both totals are in bytes, found from units times the size of a unit; the work file
        // further down wants the units themselves.
        const std::uint64_t total = mtools.TotalUnits() * mtools.UnitBytes();
        EXPECT_EQ(run.out, image + ": " + size.format + " \"GAMES\", 4 names, " +
                               std::to_string(mtools.bytes_free) + " of " + std::to_string(total) +
                               " bytes free\n");
        EXPECT_EQ(ReadBytes(work + "/DISKLTR.ZQW"), DosFile("A:\r\n"));
        EXPECT_EQ(ReadBytes(work + "/TEMPLIB.ZQW"),
                  DosFile("COMMAND.COM\r\nZORK1.DAT\r\nGAMES\r\nPAC.EXE\r\n<END>\r\n"));
        // Four figures on one line: sectors in a unit, bytes in a sector, free units and all
        // units. The free bytes are divided by the size of a unit to get back to units.
        EXPECT_EQ(ReadBytes(work + "/TEMPSTAT.ZQW"),
                  DosFile(mtools.boot.at("cluster size") + "," + mtools.boot.at("sector size") +
                          "," + std::to_string(mtools.bytes_free / mtools.UnitBytes()) + "," +
                          std::to_string(mtools.TotalUnits()) + "\r\n"));

        // tavello on them: title key, the name, not a master disk, no comments.
        const auto tavello = RunShell("cd " + Quote(work) + " && printf 'xgames\\rn\\r\\r' | " +
                                      Quote(TAVELLO_EXECUTABLE) + " >/dev/null");
        // It was run from inside the work folder, where it finds the three files and leaves
        // NAMEDISK.ZQW. The doubled backslashes in its keys reach the shell's printf as \r, which
        // turns them into presses of Return.
        ASSERT_EQ(tavello.status, 0) << tavello.err;
        const std::string record = ReadBytes(work + "/NAMEDISK.ZQW");
        const std::string used = std::to_string(total - mtools.bytes_free);
        // tavello's sides code: "1S" for one sector per unit on a diskette of at most 184320
        // bytes.
        const std::string sides =
            mtools.boot.at("cluster size") == "1" && total <= 184320 ? "1S" : "2S";
        // Only the first line of the record is compared. The name was typed in small letters and
        // is stored in capitals, padded with blanks; then come the count of names, the free bytes,
        // the used bytes and the sides code.
        EXPECT_EQ(record.substr(0, record.find('\r')), "\"GAMES              \",\" 4\"," +
                                                           std::to_string(mtools.bytes_free) + "," +
                                                           used + ",\"" + sides + "\"");
    }
}

// The sides code on the label of every DOS diskette size, from an image mformat made, through
// tvl dir and tavello: one sector a unit is single-sided only up to 184,320 bytes, so the
// high-density diskettes, which have one too, are double-sided.
TEST(DirCommand, TheLabelRecordsSidesCodeFollowsTheDisketteSize) {
    // The codes are written out here instead of being worked out from the unit size as in the test
    // above, so the rule is held to known answers. For the odd size, 82 tracks * 2 heads * 21
    // sectors * 512 bytes is 1,763,328 bytes, or 1722 KiB, which tvl names 1.72M.
    const struct {
        const char* geometry;  // mformat's size options
        const char* format;    // what tvl dir says it read
        const char* sides;
    } cases[] = {
        {"-f 160", "FAT12 160K diskette", "1S"},
        {"-f 180", "FAT12 180K diskette", "1S"},
        {"-f 320", "FAT12 320K diskette", "2S"},
        {"-f 360", "FAT12 360K diskette", "2S"},
        {"-f 720", "FAT12 720K diskette", "2S"},
        {"-f 1200", "FAT12 1.2M diskette", "2S"},
        {"-f 1440", "FAT12 1.44M diskette", "2S"},
        {"-t 82 -h 2 -s 21", "FAT12 1.72M diskette", "2S"},
        {"-f 2880", "FAT12 2.88M diskette", "2S"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const ScratchFolder scratch;
        const std::string image = scratch.File("disk.img");
        // The image is made and given one file in a single command, so the status is 0 only if
        // both steps worked. What /etc/hostname holds does not matter; it is there so that the
        // diskette has one name to list.
        ASSERT_EQ(RunShell("mformat -C " + std::string(c.geometry) + " -i " + Quote(image) +
                           " :: && mcopy -i " + Quote(image) + " /etc/hostname ::HOST.TXT")
                      .status,
                  0);
        const auto dir = RunShell(Tvl("dir " + Quote(image) + " -C " + Quote(scratch.path())));
        ASSERT_EQ(dir.status, 0) << dir.err;
        // A part of the summary is enough, as the free bytes differ by size. The comma after "1
        // name" also shows that a single entry is not called "names".
        EXPECT_NE(dir.out.find(std::string(": ") + c.format + ", 1 name,"), std::string::npos)
            << dir.out;
        const auto tavello =
            In(scratch, "printf 'xdisk\\rn\\r' | " + Quote(TAVELLO_EXECUTABLE) + " >/dev/null");
        ASSERT_EQ(tavello.status, 0) << tavello.err;
        const std::string record = ReadBytes(scratch.File("NAMEDISK.ZQW"));
        const std::string line = record.substr(0, record.find('\r'));
        // The sides code is the last field, and with its two quotes it takes four characters, as
        // in "2S".
        EXPECT_EQ(line.substr(line.size() - 4), std::string("\"") + c.sides + "\"") << line;
    }
}

TEST(DirCommand, DriveHiddenAndTheCurrentFolder) {
    const ScratchFolder scratch;
    const std::string image = scratch.File("sys.img");
    tavello::testing::MakeDiskette(image, 720,
                                   {{"IO.SYS", 10, false, "+h +s"}, {"COMMAND.COM", 10}});
    // The drive is given as a small letter with no colon and must be written as "B:". No -C is
    // given, so the work files belong in the folder the command runs in.
    const auto run = In(scratch, Tvl("dir sys.img --drive b --hidden"));
    ASSERT_EQ(run.status, 0) << run.err;
    // Cuts the output after the count of names: ", 2 names" is 9 characters from the first comma
    // on. The free space that follows is left out. Were there no comma, the sum would wrap round
    // to 8 and the comparison would fail without throwing.
    EXPECT_EQ(run.out.substr(0, run.out.find(',') + 9), "sys.img: FAT12 720K diskette, 2 names");
    EXPECT_EQ(ReadBytes(scratch.File("DISKLTR.ZQW")), DosFile("B:\r\n"));
    EXPECT_EQ(ReadBytes(scratch.File("TEMPLIB.ZQW")),
              DosFile("IO.SYS\r\nCOMMAND.COM\r\n<END>\r\n"));
}

TEST(DirCommand, FailuresSayWhatAndLeaveTheOldFiles) {
    const ScratchFolder scratch;
    std::string bad(1474560, '\0');
    tavello::testing::MakeDiskette(scratch.File("ok.img"), 1440, {});
    bad = ReadBytes(scratch.File("ok.img"));
    // Bytes 11 and 12 of a boot sector hold the bytes per sector, low byte first, so 3 and 0 read
    // as 3 where a good diskette has 0 and 2 for 512. The rest of the image stays valid, which
    // leaves this one field to blame.
    bad[11] = 3, bad[12] = 0;
    tavello::testing::WriteBytes(scratch.File("bad.img"), bad);
    // A mark left from an earlier run: if any failing command below writes its work files too
    // early, this text changes.
    tavello::testing::WriteBytes(scratch.File("TEMPLIB.ZQW"), "OLD\r\n\x1A");
    // Status 1 is for a source or folder that cannot be used, and 2 for arguments that are wrong
    // in themselves, such as the drive AB.
    const struct {
        const char* description;
        std::string arguments;
        int status;
        std::string err;
    } cases[] = {
        {"bytes per sector 3", "dir bad.img", 1,
         "tvl dir: bad.img: not a FAT diskette image (bytes per sector 3)\n"},
        {"missing image", "dir none.img", 1, "tvl dir: none.img: no such file or folder\n"},
        {"a folder", "dir .", 1,
         "tvl dir: .: a folder that is not a mount point; its figures would be those of the disk "
         "it is on (give the folder where the diskette is mounted)\n"},
        {"bad drive", "dir ok.img --drive AB", 2,
         "tvl dir: --drive AB: not a drive letter such as A: or B:\n"},
        {"missing work folder", "dir ok.img -C nowhere", 1, "tvl dir: nowhere: no such folder\n"},
        {"a file for the work folder", "dir ok.img -C ok.img", 1,
         "tvl dir: ok.img: not a folder\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        const auto run = In(scratch, Tvl(c.arguments));
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
        // Checked after each case, since the cases share one folder. The old file must be as it
        // was, and no TEMPSTAT.ZQW may have appeared beside it.
        EXPECT_EQ(ReadBytes(scratch.File("TEMPLIB.ZQW")), "OLD\r\n\x1A");
        EXPECT_FALSE(fs::exists(scratch.File("TEMPSTAT.ZQW")));
    }
    const auto usage = RunShell(Tvl("dir"));
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.err.find("SOURCE is required"), std::string::npos) << usage.err;
}

// A work file that cannot be replaced is found before any of the three is written, so the
// folder never holds a new set cut short.
TEST(DirCommand, AFolderInTheWayOfAWorkFileStopsTheStageBeforeItWrites) {
    // One name is in small letters and one in capitals: a folder blocks the work file in either
    // case, and the message gives the name as it stands on the disk.
    for (const char* name : {"tempstat.zqw", "TEMPLIB.ZQW"}) {
        SCOPED_TRACE(name);
        const ScratchFolder scratch;
        tavello::testing::MakeDiskette(scratch.File("ok.img"), 360, {});
        fs::create_directories(scratch.File("work/") + name);
        const auto run = In(scratch, Tvl("dir ok.img -C work"));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "tvl dir: work/" + std::string(name) +
                               ": cannot write it: a folder of that name is in the way\n");
        // DISKLTR.ZQW has nothing in its way here, so its absence shows that the other names were
        // checked before it was written.
        EXPECT_FALSE(fs::exists(scratch.File("work/DISKLTR.ZQW")));
    }
}

// What a command reports on success, lost to a full disk or a closed descriptor, is a failure
// with a message, as with any Unix tool.
TEST(DirCommand, OutputThatCannotBeWrittenIsStatusOne) {
    const ScratchFolder scratch;
    tavello::testing::MakeDiskette(scratch.File("ok.img"), 360, {});
    // The redirections are part of the arguments, so the shell applies them. On Linux a write to
    // /dev/full fails for lack of space, while >&- closes standard output and gives a bad
    // descriptor. The message starts with the subcommand where there is one, and with plain "tvl"
    // for --help and --version.
    const struct {
        const char* what;
        std::string arguments;
        std::string err;
    } cases[] = {
        {"the summary to a full disk", "dir ok.img >/dev/full",
         "tvl dir: cannot write to standard output: No space left on device\n"},
        {"the help to a full disk", "--help >/dev/full",
         "tvl: cannot write to standard output: No space left on device\n"},
        {"the version to a closed output", "--version >&-",
         "tvl: cannot write to standard output: Bad file descriptor\n"},
        {"the stock list to a full disk", "label --stock list >/dev/full",
         "tvl label: cannot write to standard output: No space left on device\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = In(scratch, Tvl(c.arguments));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
    }
}

TEST(DirCommand, JsonListsTheVolumeAndEveryEntry) {
    const ScratchFolder scratch;
    const std::string image = scratch.File("games.img");
    tavello::testing::MakeDiskette(
        image, 720,
        {{"COMMAND.COM", 25307}, {"GAMES", 0, true}, {"IO.SYS", 7000, false, "+h +s +r"}}, "GAMES");
    // The archive holds the very same image, so one set of figures from mtools serves for both
    // sources, and only the source and the format may differ.
    Shell(scratch, "zip -q games.zip games.img");
    const auto mtools = tavello::testing::Mtools(image);
    for (const std::string source : {"games.img", "games.zip"}) {
        SCOPED_TRACE(source);
        const auto run = In(scratch, Tvl("dir --hidden --json " + source));
        ASSERT_EQ(run.status, 0) << run.err;
        // The ordered kind of JSON object keeps the keys as they were printed; the plain one would
        // sort them, and the check of their order below would mean nothing.
        const nlohmann::ordered_json volume = nlohmann::ordered_json::parse(run.out);
        // Keys in snake_case, as a JSON reader names them in code.
        std::vector<std::string> keys;
        for (const auto& item : volume.items()) keys.push_back(item.key());
        EXPECT_EQ(keys, (std::vector<std::string>{"source", "format", "label", "free_bytes",
                                                  "total_bytes", "entries"}));
        EXPECT_EQ(volume["source"], source);
        EXPECT_EQ(volume["format"], source == "games.zip" ? "FAT12 720K in zip" : "FAT12 720K");
        EXPECT_EQ(volume["label"], "GAMES");
        EXPECT_EQ(volume.at("free_bytes"), mtools.bytes_free);
        EXPECT_EQ(volume.at("total_bytes"), mtools.TotalUnits() * mtools.UnitBytes());
        // Must hold before the loop, which pairs three lists by position: the JSON entries, the
        // names from mtools and the table below. The hidden IO.SYS is among them because the
        // command was given --hidden.
        ASSERT_EQ(volume["entries"].size(), mtools.names.size());
        // In the order the files were put on the image. A folder has size 0 and the letter D;
        // IO.SYS was given +h +s +r and shows as RHSA, the A being the archive attribute.
        const struct {
            std::size_t size;
            const char* attributes;
        } entries[] = {{25307, "A"}, {0, "D"}, {7000, "RHSA"}};
        for (std::size_t i = 0; i < mtools.names.size(); ++i) {
            const nlohmann::ordered_json& entry = volume["entries"][i];
            EXPECT_EQ(entry["name"], mtools.names[i]);
            EXPECT_EQ(entry["size"], entries[i].size) << mtools.names[i];
            EXPECT_EQ(entry["attributes"], entries[i].attributes) << mtools.names[i];
            EXPECT_EQ(entry["date"].get<std::string>().size(), 10u);
            EXPECT_EQ(entry["time"].get<std::string>().size(), 8u);
        }
    }
}

TEST(DirCommand, HelpAndVersion) {
    const auto help = RunShell(Tvl("--help"));
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("dir"), std::string::npos);
    const auto dir_help = RunShell(Tvl("dir --help"));
    EXPECT_EQ(dir_help.status, 0);
    // The help need only mention each of these words, so its wording and layout can change freely.
    for (const char* word : {"SOURCE", "--drive", "--hidden", "-C FOLDER", "mount"})
        EXPECT_NE(dir_help.out.find(word), std::string::npos) << word;
    const auto version = RunShell(Tvl("--version"));
    EXPECT_EQ(version.status, 0);
    // The whole output is compared, so the version must be one line with nothing around it. The
    // number comes from a macro and needs no change here when it moves on.
    EXPECT_EQ(version.out, std::string("tvl ") + TAVELLO_VERSION_TEXT + "\n");
}

}  // namespace
