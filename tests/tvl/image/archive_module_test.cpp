// The archive module loaded as tvl loads it, with a budget for passing over members small
// enough for a test: the bytes decompressed to pass over members are counted where skipping
// would decompress them, and only there.
#include "image/archive_module.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/suite_module.hpp"
#include "support/disk_images.hpp"
#include "support/shell_in_folder.hpp"
#include "support/tar_bytes.hpp"

namespace tvl::image {
namespace {

using namespace tavello::testing;

const ArchiveModuleEntry& Module() {
    static const Result<const void*> kLoad =
        LoadSuiteModule({TVL_ARCHIVE_MODULE}, kArchiveModuleFile, kArchiveModuleSymbol);
    EXPECT_TRUE(kLoad) << kLoad.message();
    return *static_cast<const ArchiveModuleEntry*>(*kLoad);
}

// The names of the members, or the failure that ended the walk after them, each member left
// unread after its first byte.
std::vector<std::string> Walk(const std::string& path, std::uint64_t budget) {
    Result<std::unique_ptr<ArchiveReader>> reader = Module().open(path, budget);
    if (!reader) return {"open: " + reader.message()};
    std::vector<std::string> seen;
    while (true) {
        const Result<std::optional<ArchiveMember>> next = (*reader)->Next();
        if (!next) {
            seen.push_back("failed: " + next.message());
            return seen;
        }
        if (!*next) return seen;
        seen.push_back((*next)->name);
        std::uint8_t byte = 0;
        EXPECT_TRUE((*reader)->Read(std::span(&byte, 1)));
    }
}

TEST(ArchiveModule, PassingOverMembersTakesNoMoreThanTheBudget) {
    const ScratchFolder scratch;
    const std::uint64_t mib = 1024 * 1024;
    std::string noise;
    for (std::uint64_t i = 0; i < mib; ++i) noise += static_cast<char>((i * 7919) >> 5);
    std::string tar;
    for (const char* name : {"a.bin", "b.bin", "c.bin"}) tar += TarMember(name, mib, noise);
    scratch.Put("three.tar", tar + TarEnd());
    // Declares 5 MiB, holds 1: a member refused on what it declares is never read.
    scratch.Put("liar.tar", TarMember("a.bin", mib, noise) + TarMember("big.bin", 5 * mib, noise));
    const ShellResult made = In(scratch, "gzip -k three.tar liar.tar && tar xf three.tar");
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_EQ(In(scratch, "7z a -bd -bso0 -ms=on solid.7z a.bin b.bin c.bin >/dev/null").status, 0);
    const std::string over =
        "failed: passing over its members would decompress more than 2 MiB, more than any "
        "diskette collection holds; the archive is not read past c.bin";
    const struct {
        const char* description;
        const char* archive;
        std::uint64_t budget;
        std::vector<std::string> seen;
    } cases[] = {
        {"tar.gz within the budget", "three.tar.gz", 3 * mib, {"a.bin", "b.bin", "c.bin"}},
        {"tar.gz past it", "three.tar.gz", 2 * mib, {"a.bin", "b.bin", "c.bin", over}},
        {"solid 7z past it", "solid.7z", 2 * mib, {"a.bin", "b.bin", "c.bin", over}},
        // Skipping costs no decompression in a plain tar.
        {"plain tar, no budget", "three.tar", 0, {"a.bin", "b.bin", "c.bin"}},
        {"a member declaring more than is left",
         "liar.tar.gz",
         4 * mib,
         {"a.bin", "big.bin",
          "failed: big.bin declares 5242880 bytes, more than any diskette collection holds; "
          "the archive is not read past it"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(Walk(scratch.File(c.archive), c.budget), c.seen);
    }
}

}  // namespace
}  // namespace tvl::image
