// The whole tree of a volume: on images made by mcopy -s from a folder, every path, long name
// and order as `mdir -/ -a -b` gives them; on images damaged in memory, each folder chain that
// loops, leaves the volume or is shared cut where it goes wrong and named, and long names
// whose checksum or order is wrong shown by their short names.
#include "fat/volume_tree.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/disk_images.hpp"
#include "support/fat_edits.hpp"

namespace tvl::fat {
namespace {

using tavello::testing::ScratchFolder;

// Builds diskette images, reads them back through ReadFatVolume, FatTable::Read and
// ReadVolumeTree, and checks the tree that results. Read runs those three steps over bytes in
// memory and returns the volume beside the tree, because the damage tests need its layout to find
// what to change. One test sets the tree against mdir's listing at three sizes. The other two make
// one clean image and change a few bytes in a fresh copy for each case; offsets taken from the
// clean image still hold, because the edits never change its length.
struct ReadTree {
    FatVolume volume;
    VolumeTree tree;
};

// The span only views `bytes`, so the string must stay alive during the reads. A volume that
// cannot be read gives an empty ReadTree; a tree that cannot be read still gives the volume.
ReadTree Read(const std::string& bytes) {
    MemoryImage image(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    const Result<FatVolume> volume = ReadFatVolume(image);
    EXPECT_TRUE(volume) << volume.message();
    if (!volume) return {};
    const Result<FatTable> fat = FatTable::Read(image, *volume);
    EXPECT_TRUE(fat) << fat.message();
    const Result<VolumeTree> tree = ReadVolumeTree(image, *volume, *fat);
    EXPECT_TRUE(tree) << tree.message();
    return {*volume, tree ? *tree : VolumeTree{}};
}

// The final slash of a folder is taken off first, or the folder would come out as its own parent:
// "GAMES/ARCADE/" becomes "GAMES/ARCADE", whose last slash gives "GAMES/". An entry of the root,
// such as "EMPTY/", has no slash left and gives the empty string.
std::string ParentOf(const std::string& path) {
    const std::string bare = path.ends_with('/') ? path.substr(0, path.size() - 1) : path;
    const std::size_t slash = bare.rfind('/');
    return slash == std::string::npos ? std::string() : bare.substr(0, slash + 1);
}

// Each folder's entries, in the order given.
std::map<std::string, std::vector<std::string>> ByFolder(const std::vector<std::string>& paths) {
    std::map<std::string, std::vector<std::string>> folders;
    // Only the order inside a folder is kept, so two listings that take the folders themselves in
    // a different order still compare equal.
    for (const std::string& path : paths) folders[ParentOf(path)].push_back(path);
    return folders;
}

TEST(VolumeTree, EveryPathAndLongNameInEachFoldersOrderAsMdirGivesThem) {
    for (const int kilobytes : {720, 1440, 2880}) {
        SCOPED_TRACE(std::to_string(kilobytes) + "K");
        const ScratchFolder scratch;
        const std::string image = scratch.File("tree.img");
        tavello::testing::MakeTreeDiskette(image, kilobytes);
        const ReadTree read = Read(tavello::testing::ReadBytes(image));
        EXPECT_TRUE(read.tree.cuts.empty());
        std::vector<std::string> paths;
        for (const TreeEntry& e : read.tree.entries) paths.push_back(e.path);
        const std::vector<std::string> mdir = tavello::testing::MdirPaths(image);
        EXPECT_EQ(ByFolder(paths), ByFolder(mdir));
        EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()).size(), mdir.size());
        // Depth first: an entry's folder comes before it, and nothing between them lies
        // outside that folder.
        for (std::size_t i = 0; i < read.tree.entries.size(); ++i) {
            const TreeEntry& e = read.tree.entries[i];
            if (e.parent == TreeEntry::kInRoot) continue;
            ASSERT_LT(e.parent, i);
            const std::string& folder = read.tree.entries[e.parent].path;
            // Folder paths end in a slash, so the prefix test cannot take "GAMES2/X" for something
            // under "GAMES/".
            for (std::size_t between = e.parent + 1; between < i; ++between)
                EXPECT_TRUE(read.tree.entries[between].path.starts_with(folder)) << e.path;
        }
        std::map<std::string, const TreeEntry*> at;
        // The pointers lead into read.tree.entries, which must not change while they are used.
        // at[] on a missing path would insert a null pointer, hence the ASSERT_TRUE on count
        // before a path is first dereferenced.
        for (const TreeEntry& e : read.tree.entries) at[e.path] = &e;
        ASSERT_TRUE(at.count("GAMES/ARCADE/CLASSIC/Pac Man.exe"));
        const TreeEntry& pac = *at["GAMES/ARCADE/CLASSIC/Pac Man.exe"];
        EXPECT_EQ(pac.long_name, "Pac Man.exe");
        EXPECT_EQ(pac.name, "PACMAN~1.EXE");
        EXPECT_EQ(pac.size, 5000u);
        // Small letters kept by the case flags: no long name, the short name as shown.
        ASSERT_TRUE(at.count("docs and notes/lower.txt"));
        EXPECT_EQ(at["docs and notes/lower.txt"]->long_name, std::nullopt);
        EXPECT_EQ(at["docs and notes/lower.txt"]->name, "LOWER.TXT");
        ASSERT_TRUE(at.count("SYS/IO.SYS"));
        EXPECT_EQ(at["SYS/IO.SYS"]->attributes & 0x07, kAttrReadOnly | kAttrHidden | kAttrSystem);
        // Packed as FAT stores it: years since 1980 from bit 9, the month from bit 5, the day
        // below. 31 December 2003 is 23 * 512 + 12 * 32 + 31 = 12191. In the time, seconds are
        // halved, so 29 means 58.
        EXPECT_EQ(at["SYS/IO.SYS"]->date, ((2003 - 1980) << 9) | (12 << 5) | 31);
        EXPECT_EQ(at["SYS/IO.SYS"]->time, (23 << 11) | (59 << 5) | 29);
        ASSERT_TRUE(at.count("EMPTY/"));
        EXPECT_TRUE(at["EMPTY/"]->folder);
        EXPECT_EQ(ByFolder(paths)["FULL/"].size(), 150u);
        EXPECT_TRUE(at.count("GAMES/ARCADE/CLASSIC/OLD/OLDER/OLDEST/LAST/END/DEEP.BIN"));
    }
}

// Where a folder's 32-byte entry lies: in the root or in the first cluster of a folder.
std::size_t EntryOffset(const std::string& image, std::size_t directory,
                        const std::string& name11) {
    // `name11` is the name as stored: eight characters and three of extension, padded with spaces,
    // no dot. The walk ends at a match or at a first byte of 0, the end mark, so it suits the root
    // here but not ONE/, which is filled without one. With no match the test fails and the
    // directory's start is returned.
    for (std::size_t at = directory;; at += kDirectoryEntrySize) {
        if (image.compare(at, 11, name11) == 0) return at;
        if (image[at] == 0) {
            ADD_FAILURE() << "no entry " << name11;
            return directory;
        }
    }
}

std::uint16_t FirstCluster(const std::string& image, std::size_t entry) {
    // The casts to unsigned come first because a plain char may be signed, and a low byte such as
    // 0x90 would then set the high byte's bits too.
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(image[entry + 26]) |
                                      (static_cast<std::uint8_t>(image[entry + 27]) << 8));
}

void SetFirstCluster(std::string& image, std::size_t entry, std::uint16_t unit) {
    image[entry + 26] = static_cast<char>(unit & 0xFF);
    image[entry + 27] = static_cast<char>(unit >> 8);
}

// One way to break the clean image and what the tree must then show. `apply` is a plain function
// pointer, so the lambdas capture nothing and get every offset and cluster as an argument.
struct Damage {
    const char* description;
    // `one` and `two`: where the folders' entries lie; `chain`: ONE/'s clusters.
    void (*apply)(std::string& image, const FatLayout& l, std::size_t one, std::size_t two,
                  const std::vector<std::uint32_t>& chain);
    std::vector<std::string> cuts;
    std::size_t one_entries;  // entries listed under ONE/
    bool two_listed_whole;
};

TEST(VolumeTree, AFolderChainThatGoesWrongIsCutThereAndNamed) {
    // ONE/ holds 62 files, filling two clusters of 1024 bytes with no end mark, so that its
    // chain alone says where it ends; then TWO/ with a file in it.
    const ScratchFolder scratch;
    const std::string path = scratch.File("damage.img");
    // F1.TXT to F62.TXT fit the short form in capitals, so each takes one entry. With "." and ".."
    // that is 64 entries of 32 bytes, 2048 in all.
    const tavello::testing::ShellResult made = tavello::testing::RunShell(
        "cd " + tavello::testing::Quote(scratch.path()) +
        " && mkdir -p h/ONE h/TWO && for i in $(seq 1 62); do echo $i > h/ONE/F$i.TXT; done && "
        "echo in > h/TWO/INNER.TXT && mformat -C -f 360 -i " +
        tavello::testing::Quote(path) + " :: && cd h && mcopy -s -i " +
        tavello::testing::Quote(path) + " ONE TWO ::");
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string clean = tavello::testing::ReadBytes(path);
    const FatLayout l = Read(clean).volume.layout;
    const std::size_t one = EntryOffset(clean, l.root_offset, "ONE        ");
    const std::size_t two = EntryOffset(clean, l.root_offset, "TWO        ");
    const std::uint16_t one_first = FirstCluster(clean, one);
    const std::string one_text = std::to_string(one_first);
    const ReadTree whole = Read(clean);
    ASSERT_GT(whole.tree.entries.size(), 1u);
    ASSERT_EQ(whole.tree.entries[0].path, "ONE/");
    // Depth first puts ONE/'s first file right after ONE/. Its name is read, not assumed, since a
    // recursive copy need not take the files in numeric order.
    const std::string first_file = whole.tree.entries[1].path;
    std::vector<std::uint32_t> one_chain;
    {
        MemoryImage image(
            std::span(reinterpret_cast<const std::uint8_t*>(clean.data()), clean.size()));
        const Result<FatTable> fat = FatTable::Read(image, whole.volume);
        ASSERT_TRUE(fat);
        one_chain = FollowChain(*fat, one_first).clusters;
    }
    // The counts in the cases rest on this: 62 files when both clusters are read, 30 when only the
    // first is.
    ASSERT_EQ(one_chain.size(), 2u);

    const Damage cases[] = {
        {"the folder's last cluster leads back to its first",
         [](std::string& image, const FatLayout& layout, std::size_t o, std::size_t,
            const std::vector<std::uint32_t>& clusters) {
             // Both clusters have been read by the time the link back is met, so all 62 files are
             // listed.
             tavello::testing::PutFat12Entry(image, layout.fat_offset, clusters.back(),
                                             FirstCluster(image, o));
         },
         {"ONE/: its chain loops back to cluster " + one_text + "; read up to there"},
         62,
         true},
        {"the folder's chain runs past the volume",
         [](std::string& image, const FatLayout& layout, std::size_t o, std::size_t,
            const std::vector<std::uint32_t>&) {
             // The link is changed in the first cluster, so the second is never reached: 1024 / 32
             // = 32 entries, less "." and "..", leaves 30. 4000 is past cluster 355 but below the
             // FAT12 values for a bad cluster or a chain's end (0xFF7 and up), so it counts as a
             // link.
             tavello::testing::PutFat12Entry(image, layout.fat_offset, FirstCluster(image, o),
                                             4000);
         },
         {"ONE/: its chain runs to cluster 4000, outside the volume's clusters 2 to 355; read "
          "up to there"},
         30,
         true},
        {"the folder's chain runs into a free cluster",
         [](std::string& image, const FatLayout& layout, std::size_t, std::size_t,
            const std::vector<std::uint32_t>& clusters) {
             tavello::testing::PutFat12Entry(image, layout.fat_offset, clusters.back(), 0);
         },
         {"ONE/: its chain ends early at a free cluster; read up to there"},
         62,
         true},
        {"a second folder starts at the first's cluster",
         [](std::string& image, const FatLayout&, std::size_t o, std::size_t t,
            const std::vector<std::uint32_t>&) {
             // ONE/ is walked first and claims the cluster, so the cut falls on TWO/, and
             // INNER.TXT drops out of the tree.
             SetFirstCluster(image, t, FirstCluster(image, o));
         },
         {"TWO/: its cluster " + one_text + " belongs to ONE/ too; read up to there"},
         62,
         false},
        {"a folder inside a folder starts at its parent's cluster",
         [](std::string& image, const FatLayout& layout, std::size_t o, std::size_t,
            const std::vector<std::uint32_t>& clusters) {
             // The first file of ONE/, after "." and "..", made a folder that is ONE/ again.
             const std::size_t f1 = static_cast<std::size_t>(UnitOffset(layout, clusters.front())) +
                                    2 * kDirectoryEntrySize;
             // Byte 11 of an entry holds its attributes. The entry is still listed, now as a
             // folder, so ONE/ keeps its 62; only the descent into it is cut, which would
             // otherwise go round without end.
             image[f1 + 11] = static_cast<char>(kAttrDirectory);
             SetFirstCluster(image, f1, FirstCluster(image, o));
         },
         {first_file + "/: its cluster " + one_text + " belongs to ONE/ too; read up to there"},
         62,
         true},
        {"a folder with no cluster",
         [](std::string& image, const FatLayout&, std::size_t, std::size_t t,
            const std::vector<std::uint32_t>&) { SetFirstCluster(image, t, 0); },
         {"TWO/: it has no cluster of its own; read up to there"},
         62,
         false},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.description);
        std::string image = clean;
        c.apply(image, l, one, two, one_chain);
        const ReadTree read = Read(image);
        std::vector<std::string> cuts;
        for (const TreeCut& cut : read.tree.cuts) cuts.push_back(DescribeCut(cut));
        EXPECT_EQ(cuts, c.cuts);
        std::size_t under_one = 0;
        bool inner = false;
        std::set<std::string> seen;
        for (const TreeEntry& e : read.tree.entries) {
            // Going round a looped chain again would list the same paths a second time.
            EXPECT_TRUE(seen.insert(e.path).second) << "listed twice: " << e.path;
            if (e.path.starts_with("ONE/") && e.parent != TreeEntry::kInRoot &&
                read.tree.entries[e.parent].path == "ONE/")
                ++under_one;
            if (e.path == "TWO/INNER.TXT") inner = true;
        }
        EXPECT_EQ(under_one, c.one_entries);
        EXPECT_EQ(inner, c.two_listed_whole);
    }
}

TEST(VolumeTree, ALongNameWhosePartsDoNotHoldIsShownByItsShortName) {
    const ScratchFolder scratch;
    const std::string path = scratch.File("long.img");
    // 27 characters: three long-name parts, stored last first, before the short entry.
    tavello::testing::MakeDiskette(path, 360, {{"A name of many more letters.txt", 10}});
    const std::string clean = tavello::testing::ReadBytes(path);
    const FatLayout l = Read(clean).volume.layout;
    const std::size_t short_entry = EntryOffset(clean, l.root_offset, "ANAMEO~1TXT");
    // A long-name part holds 13 characters. The third part lies at the root's start, the second at
    // 32, the first at 64 and the short entry at 96; the cases below count on these offsets, so
    // nothing, such as a volume label, may come before them.
    ASSERT_EQ(short_entry, l.root_offset + 3 * kDirectoryEntrySize);
    // Byte 13 of a part is the short name's checksum. Its first byte is the sequence number, with
    // 0x40 added on the last part: & 0x1F turns 0x43 into 0x03. Changing the short name's first
    // letter leaves the parts with the checksum of the old name.
    const struct {
        const char* description;
        void (*apply)(std::string& image, std::size_t root);
        const char* shown;
    } cases[] = {
        {"whole", [](std::string&, std::size_t) {}, "A name of many more letters.txt"},
        {"a part's checksum changed",
         [](std::string& image, std::size_t root) { image[root + 32 + 13] ^= 1; }, "ANAMEO~1.TXT"},
        {"two parts swapped",
         [](std::string& image, std::size_t root) {
             // Both parts keep a right checksum; only their order is now 3, 1, 2 instead of 3, 2,
             // 1, so the sequence numbers alone give it away.
             std::swap_ranges(image.begin() + static_cast<std::ptrdiff_t>(root + 32),
                              image.begin() + static_cast<std::ptrdiff_t>(root + 64),
                              image.begin() + static_cast<std::ptrdiff_t>(root + 64));
         },
         "ANAMEO~1.TXT"},
        {"the last part missing its mark",
         [](std::string& image, std::size_t root) { image[root] &= 0x1F; }, "ANAMEO~1.TXT"},
        {"a part deleted",
         [](std::string& image, std::size_t root) { image[root + 32] = static_cast<char>(0xE5); },
         "ANAMEO~1.TXT"},
        {"the short name changed after",
         [](std::string& image, std::size_t root) { image[root + 96] = 'B'; }, "BNAMEO~1.TXT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        std::string image = clean;
        c.apply(image, static_cast<std::size_t>(l.root_offset));
        const ReadTree read = Read(image);
        // Parts that do not hold must not turn up as entries of their own.
        ASSERT_EQ(read.tree.entries.size(), 1u);
        EXPECT_EQ(read.tree.entries[0].path, c.shown);
        EXPECT_EQ(read.tree.entries[0].long_name.has_value(),
                  std::string(c.shown) == "A name of many more letters.txt");
    }
}

}  // namespace
}  // namespace tvl::fat
