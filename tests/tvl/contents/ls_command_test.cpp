// `tvl ls` through the real tvl: the tree of images made by mcopy -s, as `mdir -/ -a -b` lists
// it, the same through an ImageDisk copy made by dsktrans, a zip member and an ImageDisk file
// in a zip; the text listing by eye; a tree cut where it goes wrong, and sources refused.
#include "contents/ls_command.hpp"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/disk_images.hpp"
#include "support/shell_in_folder.hpp"

namespace {

using namespace tavello::testing;

// With the field's decoder tools on the path.
ShellResult InWithTools(const ScratchFolder& scratch, const std::string& command) {
    return In(scratch, "export PATH=" + Quote(TVL_DSK_FOLDER) + ":$PATH && " + command);
}

// Groups paths by the folder they are in, keeping their order there. Two listings that visit the
// folders in a different order then compare equal, but the order inside each folder must still
// match.
std::map<std::string, std::vector<std::string>> ByFolder(const std::vector<std::string>& paths) {
    std::map<std::string, std::vector<std::string>> folders;
    for (const std::string& path : paths) {
        // The closing slash is dropped only for finding the parent: "GAMES/ARCADE/" goes under
        // "GAMES/" and keeps its slash in the list. With the slash left on, rfind would make each
        // folder its own parent. Entries of the root go under "".
        const std::string bare = path.ends_with('/') ? path.substr(0, path.size() - 1) : path;
        const std::size_t slash = bare.rfind('/');
        folders[slash == std::string::npos ? "" : bare.substr(0, slash + 1)].push_back(path);
    }
    return folders;
}

TEST(LsCommand, TheTreeAsMdirListsItWhateverTheSource) {
    for (const int kilobytes : {1440, 2880}) {
        SCOPED_TRACE(std::to_string(kilobytes) + "K");
        const ScratchFolder scratch;
        MakeTreeDiskette(scratch.File("tree.img"), kilobytes);
        // The raw image's listing is held against mdir first, and then serves as the measure for
        // the other sources.
        const ShellResult raw = InWithTools(scratch, Tvl("ls --json tree.img"));
        ASSERT_EQ(raw.status, 0) << raw.err;
        const nlohmann::json listed = nlohmann::json::parse(raw.out);
        EXPECT_EQ(listed["source"], "tree.img");
        EXPECT_EQ(listed["label"], "TREE");
        std::vector<std::string> paths;
        for (const auto& e : listed["entries"]) {
            paths.push_back(e["path"]);
            EXPECT_EQ(e["folder"], paths.back().ends_with('/'));
        }
        EXPECT_EQ(ByFolder(paths), ByFolder(MdirPaths(scratch.File("tree.img"))));
        for (const auto& e : listed["entries"]) {
            if (e["path"] == "GAMES/SECRET.DAT") {
                EXPECT_EQ(e["name"], "SECRET.DAT");
                // Null, and not a copy of the short name, where the entry has no long one.
                EXPECT_EQ(e["long_name"], nullptr);
                EXPECT_EQ(e["size"], 700);
                EXPECT_EQ(e["date"], "1991-06-15");
                EXPECT_EQ(e["time"], "13:45:30");
                EXPECT_EQ(e["attributes"], "HA");
            }
            if (e["path"] == "docs and notes/read.me.first.txt") {
                EXPECT_EQ(e["long_name"], "read.me.first.txt");
                EXPECT_EQ(e["size"], 12000);
            }
            if (e["path"] == "SYS/IO.SYS") {
                EXPECT_EQ(e["attributes"], "RHSA");
            }
        }

        // `format` is what the source adds to the raw image's format. The last source names only
        // the zip, without its one member.
        const struct {
            const char* description;
            const char* make;
            const char* source;
            const char* format;
        } sources[] = {
            {"ImageDisk", "dsktrans -otype imd tree.img tree.imd", "tree.imd", " IMD"},
            {"zip member", "zip -q set.zip tree.img", "set.zip/tree.img", " in zip"},
            {"ImageDisk in zip", "dsktrans -otype imd tree.img d.imd && zip -q imd.zip d.imd",
             "imd.zip", " IMD in zip"},
        };
        for (const auto& s : sources) {
            SCOPED_TRACE(s.description);
            // The parentheses make the redirection cover both commands of a pair such as dsktrans
            // && zip.
            ASSERT_EQ(InWithTools(scratch, std::string("(") + s.make + ") >/dev/null 2>&1").status,
                      0);
            const ShellResult run = InWithTools(scratch, Tvl(std::string("ls --json ") + s.source));
            ASSERT_EQ(run.status, 0) << run.err;
            const nlohmann::json other = nlohmann::json::parse(run.out);
            // Only the entries are compared whole, since `source` and `format` differ from one
            // source to the next.
            EXPECT_EQ(other["entries"], listed["entries"]);
            EXPECT_EQ(other["format"], listed["format"].get<std::string>() + s.format);
            // The text listing too, line for line.
            EXPECT_EQ(InWithTools(scratch, Tvl(std::string("ls ") + s.source)).out,
                      InWithTools(scratch, Tvl("ls tree.img")).out);
        }
    }
}

TEST(LsCommand, TheTextListingHasTheLabelAnEntryALineAndTheTotals) {
    const ScratchFolder scratch;
    // touch comes after the files are made, since making a file in a folder changes the folder's
    // time. The seconds are even because FAT keeps them in steps of two. mcopy's arguments set the
    // order in the root: GAMES, EMPTY, Read Me.txt.
    const ShellResult made = In(
        scratch,
        "mkdir -p h/GAMES/ARCADE h/EMPTY && head -c 1234 /dev/zero > h/GAMES/ARCADE/PAC.EXE && "
        "echo hi > 'h/Read Me.txt' && touch -d '1987-03-01 12:30:44' h/GAMES/ARCADE/PAC.EXE "
        "'h/Read Me.txt' h/GAMES/ARCADE h/GAMES h/EMPTY && mformat -C -f 720 -v GAMES -i d.img :: "
        "&& cd h && mcopy -s -m -i ../d.img GAMES EMPTY 'Read Me.txt' :: && mattrib -i ../d.img "
        "+r +h ::/GAMES/ARCADE/PAC.EXE");
    ASSERT_EQ(made.status, 0) << made.err;
    const ShellResult run = InWithTools(scratch, Tvl("ls d.img"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // A folder's contents follow it at once, so EMPTY/ comes after all of GAMES/; nothing is
    // sorted by name. The A comes from the copying, R and H from mattrib. The total is 1234 + 3
    // bytes, "hi" and its newline, and folders add nothing to it.
    EXPECT_EQ(run.out,
              "Volume label: GAMES\n"
              "----      <DIR>  1987-03-01 12:30:44  GAMES/\n"
              "----      <DIR>  1987-03-01 12:30:44  GAMES/ARCADE/\n"
              "RH-A       1234  1987-03-01 12:30:44  GAMES/ARCADE/PAC.EXE\n"
              "----      <DIR>  1987-03-01 12:30:44  EMPTY/\n"
              "---A          3  1987-03-01 12:30:44  Read Me.txt\n"
              "2 files in 3 folders, 1237 bytes\n");
}

TEST(LsCommand, ACutTreeIsListedUpToTheCutAndNamedWithStatusOne) {
    const ScratchFolder scratch;
    MakeDiskette(scratch.File("d.img"), 360, {{"ONE", 0, true}, {"A.TXT", 5}});
    // ONE's entry, the first of the root, loses its cluster.
    std::string image = ReadBytes(scratch.File("d.img"));
    const std::size_t root = 512 * 5;
    // The edit below goes by position, so the test stops here if ONE is not the first entry.
    ASSERT_EQ(image.compare(root, 11, "ONE        "), 0);
    // Bytes 26 and 27 of an entry hold its first cluster. A folder other than the root needs one
    // even when empty, for its "." and ".." entries, so 0 leaves ONE with nothing to read.
    image[root + 26] = image[root + 27] = 0;
    WriteBytes(scratch.File("d.img"), image);
    const ShellResult run = InWithTools(scratch, Tvl("ls d.img"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("  ONE/\n"), std::string::npos) << run.out;
    // A.TXT comes after ONE in the root: the cut ends the reading of ONE alone, and the listing
    // goes on.
    EXPECT_NE(run.out.find("  A.TXT\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "tvl ls: d.img: ONE/: it has no cluster of its own; read up to there\n");
}

TEST(LsCommand, SourcesWithNoTreeAtHandAreRefused) {
    const ScratchFolder scratch;
    ASSERT_EQ(InWithTools(scratch, "mkdir mounted && echo x > notes.txt").status, 0);
    // `said` is only the start of the message; for missing.img the reason that follows is left
    // open.
    const struct {
        const char* source;
        const char* said;
    } cases[] = {
        // A folder that something is mounted on, as a diskette's would be.
        {"/dev/shm", "tvl ls: /dev/shm: a mounted folder, whose FAT is not at hand"},
        {"mounted", "tvl ls: mounted: a folder that is not a mount point"},
        {"notes.txt", "tvl ls: notes.txt: not a FAT diskette image"},
        {"missing.img", "tvl ls: missing.img: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const ShellResult run = InWithTools(scratch, Tvl(std::string("ls ") + c.source));
        // A refused source gives 1 here, the same as a cut tree, where `tvl check` gives 2 for a
        // source it cannot read. Empty output and the message tell the two apart.
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with(c.said)) << run.err;
    }
}

}  // namespace
