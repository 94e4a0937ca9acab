// A stage's work folder: every spelling of a DOS name found from one listing, the exact one
// first, and the listing kept up to date with the stage's own removals and new files.
#include "platform/work_folder.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/disk_images.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;
using tavello::testing::ScratchFolder;

// Two tests drive a WorkFolder against real files in a scratch folder: one through lookups,
// removals and an atomic creation, the other through paths that cannot be listed. The first test
// is one sequence whose later checks rest on what earlier steps removed or created, so its steps
// cannot be reordered. Names keeps the order of the entries, so a whole listing compares in one
// expectation.
std::vector<std::string> Names(const std::vector<DosEntry>& entries) {
    std::vector<std::string> names;
    for (const DosEntry& entry : entries) names.push_back(entry.name);
    return names;
}

// Takes over the descriptor and closes it. With -1 from a failed open the first read fails, so the
// result is empty and the caller's comparison reports it.
std::string ReadAll(int fd) {
    std::string bytes;
    char buffer[256];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return bytes;
}

TEST(WorkFolder, FindsEverySpellingTheExactOneFirstAndFollowsTheStagesOwnChanges) {
    ScratchFolder folder;
    folder.Put("tempfile.zqw", "lower");
    folder.Put("TEMPFILE.ZQW", "upper");
    fs::create_directory(folder.File("TempFile.Zqw"));
    folder.Put("OTHER.ZQW", "other");
    WorkFolder work(folder.path());

    // None of the three entries is spelled as asked here; the one in capitals still has to come
    // first.
    std::vector<DosEntry> found = work.Find("TempFile.zqw");
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].name, "TEMPFILE.ZQW");
    EXPECT_TRUE(found[0].file.has_value());
    // Only the first place is fixed, so the folder is looked up by name.
    const auto in_folder = std::find_if(found.begin(), found.end(),
                                        [](const DosEntry& e) { return e.name == "TempFile.Zqw"; });
    ASSERT_NE(in_folder, found.end());
    EXPECT_TRUE(in_folder->folder);
    EXPECT_FALSE(in_folder->file.has_value());

    ASSERT_EQ(work.Remove("tempfile.zqw"), 0);
    EXPECT_FALSE(folder.Has("tempfile.zqw"));
    // An entry gone behind the stage's back is not given either.
    fs::remove(folder.File("TEMPFILE.ZQW"));
    EXPECT_EQ(Names(work.Find("TEMPFILE.ZQW")), std::vector<std::string>{"TempFile.Zqw"});

    EXPECT_EQ(ReadAll(work.OpenToRead("other.zqw")), "other");
    // Cleared so that the ENOENT below can only come from the failed open.
    errno = 0;
    EXPECT_EQ(work.OpenToRead("NAMEDISK.ZQW"), -1);
    EXPECT_EQ(errno, ENOENT);

    AtomicFile file;
    ASSERT_EQ(work.Create(file, "NAMEDISK.ZQW", std::nullopt), 0);
    ASSERT_EQ(file.Write("record"), 0);
    ASSERT_EQ(work.Commit(file), 0);
    // The same name was not found above, so this shows a committed file becoming visible through
    // the same WorkFolder.
    found = work.Find("namedisk.zqw");
    ASSERT_EQ(Names(found), std::vector<std::string>{"NAMEDISK.ZQW"});
    EXPECT_TRUE(found[0].file.has_value());
    EXPECT_EQ(ReadAll(work.OpenToRead("namedisk.zqw")), "record");
}

TEST(WorkFolder, AMissingFolderOrAFileInItsPlaceIsAnErrorNotAnEmptyFolder) {
    ScratchFolder scratch;
    scratch.Put("file", "x");
    const struct {
        const char* what;
        std::string path;
        int error;
    } cases[] = {{"nothing there", scratch.File("none"), ENOENT},
                 {"a file", scratch.File("file"), ENOTDIR}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WorkFolder work(c.path);
        EXPECT_EQ(work.Open(), c.error);
        EXPECT_EQ(work.List(), c.error);
        // Find has no error to return, so a bad path shows here only as no entries.
        EXPECT_TRUE(work.Find("TEMPLIB.ZQW").empty());
        EXPECT_EQ(work.OpenToRead("TEMPLIB.ZQW"), -1);
        AtomicFile file;
        EXPECT_EQ(work.Create(file, "TEMPLIB.ZQW", std::nullopt), c.error);
    }
}

}  // namespace
}  // namespace platform
