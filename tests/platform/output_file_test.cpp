// The atomic writer: its temporary file is made exclusively under a fresh name, so a link
// planted where it would go leads nowhere; an unfinished file leaves nothing behind.
#include "platform/output_file.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/disk_images.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;
using tavello::testing::ScratchFolder;
using ::testing::ElementsAre;

// The names the writer takes are "<stem>.<pid>.<n>" with n counting up; links planted at the
// next few are stepped over and the bytes go only to the target.
TEST(AtomicFile, StepsOverLinksPlantedAtItsTemporaryNames) {
    const ScratchFolder folder;
    folder.Put("victim.txt", "precious");
    const std::string target = folder.File("out.txt");
    std::string used;
    {
        // The probe is here only to learn which name the writer takes. Leaving the block without
        // Commit ends it before the links are planted.
        AtomicFile probe;
        ASSERT_EQ(probe.Open(target, TemporaryStem(target)), 0);
        used = probe.temporary();
    }
    // Only the digits after the last dot are the counter, as the folder or stem may hold dots too.
    // If the probe's name ended in ".7", next would be 8, the links would sit at 8 to 12, and the
    // writer below would have to settle on 13.
    const std::size_t dot = used.rfind('.');
    const unsigned next = static_cast<unsigned>(std::stoul(used.substr(dot + 1))) + 1;
    for (unsigned n = next; n < next + 5; ++n)
        fs::create_symlink(folder.File("victim.txt"), used.substr(0, dot + 1) + std::to_string(n));

    AtomicFile file;
    ASSERT_EQ(file.Open(target, TemporaryStem(target)), 0);
    // The offset found in the probe's name fits this one as well, because both share the target,
    // the stem and the process id and differ only after the last dot.
    EXPECT_EQ(std::stoul(file.temporary().substr(dot + 1)), next + 5);
    EXPECT_EQ(file.Write("label"), 0);
    EXPECT_EQ(file.Commit(), 0);
    EXPECT_EQ(folder.Read("out.txt"), "label");
    // Had the writer opened a planted link and followed it, "label" would have landed here.
    EXPECT_EQ(folder.Read("victim.txt"), "precious");
}

TEST(AtomicFile, AFileNeverCommittedLeavesNothingAndTheTargetAsItWas) {
    const ScratchFolder folder;
    folder.Put("out.txt", "old");
    {
        // The inner block makes the destructor run before the folder is listed.
        AtomicFile file;
        ASSERT_EQ(file.Open(folder.File("out.txt"), TemporaryStem(folder.File("out.txt"))), 0);
        EXPECT_EQ(file.Write("half"), 0);
    }
    // ElementsAre wants exactly this one entry, so a temporary file left behind fails the test.
    EXPECT_THAT(folder.Entries(), ElementsAre("out.txt"));
    EXPECT_EQ(folder.Read("out.txt"), "old");
}

TEST(OutputTarget, SaysWhatAPathNamesAfterItsLinks) {
    const ScratchFolder folder;
    folder.Put("file", "x");
    // The link's target is relative, so it resolves against the folder holding the link; "loop"
    // names itself and can never be resolved.
    fs::create_symlink("file", folder.File("link"));
    fs::create_symlink("loop", folder.File("loop"));
    fs::create_directories(folder.File("dir"));
    EXPECT_EQ(InspectOutput("-").kind, OutputKind::kStandardOutput);
    EXPECT_EQ(InspectOutput(folder.File("new")).kind, OutputKind::kNewFile);
    const OutputTarget link = InspectOutput(folder.File("link"));
    EXPECT_EQ(link.kind, OutputKind::kRegularFile);
    EXPECT_EQ(link.file, folder.File("file"));
    EXPECT_EQ(InspectOutput("/dev/null").kind, OutputKind::kStream);
    EXPECT_EQ(InspectOutput(folder.File("dir")).error, folder.File("dir") + " is a folder");
    EXPECT_EQ(InspectOutput(folder.File("none/x")).error,
              "the folder " + folder.File("none") + " does not exist");
    EXPECT_NE(InspectOutput(folder.File("loop")).error.find("Too many levels"), std::string::npos);
}

TEST(FileIdentity, TheSameFileByInodeWhereItExistsByResolvedPathWhereNot) {
    const ScratchFolder folder;
    folder.Put("a", "x");
    fs::create_symlink("a", folder.File("link"));
    EXPECT_TRUE(SameFile(IdentifyFile(folder.File("a")), IdentifyFile(folder.File("link"))));
    // Neither "new" nor "sub" exists, so there is no inode to compare and the two spellings must
    // reduce to one path.
    EXPECT_TRUE(
        SameFile(IdentifyFile(folder.File("new")), IdentifyFile(folder.File("./sub/../new"))));
    EXPECT_FALSE(SameFile(IdentifyFile(folder.File("a")), IdentifyFile(folder.File("new"))));
}

}  // namespace
}  // namespace platform
