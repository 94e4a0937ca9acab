// The one read loop over a scripted system call: interruptions, short reads, the end of the
// file, a failure after a part, the offsets a positioned read is given, and the limit on a
// read to the end.
#include "platform/read_all.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "support/scripted_calls.hpp"

namespace platform {
namespace {

// One answer of the scripted read: give up to so many bytes of the source (0 at its end), or
// fail with an errno.
using Answer = tavello::testing::CallAnswer;
constexpr std::size_t kAll = tavello::testing::kAllBytes;

struct Script {
    tavello::testing::CallScript calls;
    std::string source;  // the file's bytes
    std::size_t position = 0;
    std::vector<std::uint64_t> offsets;  // as each call was given them
};
Script g_script;

long ScriptedRead(int /*fd*/, char* into, std::size_t count, std::uint64_t offset) {
    g_script.offsets.push_back(offset);
    return g_script.calls.Next(count, [into](std::size_t most) {
        const std::size_t n = std::min(most, g_script.source.size() - g_script.position);
        g_script.source.copy(into, n, g_script.position);
        g_script.position += n;
        return n;
    });
}

TEST(ReadFull, ScriptedSystemCalls) {
    const std::string file = "TEMPSTAT.ZQW holds four numbers";
    const struct {
        const char* description;
        std::size_t want;  // the span's size
        std::vector<Answer> answers;
        std::size_t bytes;
        int error;
        std::vector<std::uint64_t> offsets;  // from 100 on
    } cases[] = {
        {"one call fills the span", 8, {{kAll}}, 8, 0, {100}},
        {"EINTR, then the bytes", 8, {{0, EINTR}, {kAll}}, 8, 0, {100, 100}},
        {"short reads go on from where the last ended",
         12,
         {{2}, {3}, {0, EINTR}, {kAll}},
         12,
         0,
         {100, 102, 105, 105}},
        {"the end before the span is full",
         64,
         {{5}, {kAll}, {0}},
         file.size(),
         0,
         {100, 105, 100 + file.size()}},
        {"a zero-byte read at the start: an empty file", 8, {{0}}, 0, 0, {100}},
        {"EIO after a part: its errno, the part counted", 20, {{3}, {0, EIO}}, 3, EIO, {100, 103}},
        {"an empty span: no call", 0, {}, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        g_script = Script();
        g_script.calls = tavello::testing::CallScript(c.answers);
        g_script.source = file;
        std::string out(c.want, '\0');
        const ReadOutcome got = ReadFull(7, out, 100, ScriptedRead);
        EXPECT_EQ(got.bytes, c.bytes);
        EXPECT_EQ(got.error, c.error);
        EXPECT_EQ(out.substr(0, got.bytes), file.substr(0, c.bytes));
        EXPECT_EQ(g_script.offsets, c.offsets);
        EXPECT_EQ(g_script.calls.given(), c.answers.size());
    }
}

TEST(ReadAll, ScriptedSystemCalls) {
    // More than one chunk of the loop, so that the read goes on past a full chunk.
    std::string file(150000, '\0');
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>('A' + i % 26);
    const struct {
        const char* description;
        std::size_t max_bytes;
        std::vector<Answer> answers;
        int error;
        std::size_t bytes;
    } cases[] = {
        {"whole reads to a zero-byte read at the end",
         kAll,
         {{kAll}, {kAll}, {kAll}, {0}},
         0,
         file.size()},
        {"EINTR and short reads on the way",
         kAll,
         {{0, EINTR}, {1000}, {kAll}, {0, EINTR}, {7}, {kAll}, {kAll}, {0}},
         0,
         file.size()},
        {"EIO after the first chunk", kAll, {{kAll}, {0, EIO}}, EIO, 65536},
        {"more than the limit", 100000, {{kAll}, {kAll}}, EFBIG, 131072},
        {"the limit, counted with what the text held before, is taken",
         file.size() + 5,
         {{kAll}, {kAll}, {kAll}, {0}},
         0,
         file.size()},
        {"one byte past it is not",
         file.size() + 4,
         {{kAll}, {kAll}, {kAll}, {0}},
         EFBIG,
         file.size()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        g_script = Script();
        g_script.calls = tavello::testing::CallScript(c.answers);
        g_script.source = file;
        std::string bytes = "kept:";
        EXPECT_EQ(ReadAll(7, c.max_bytes, bytes, ScriptedRead), c.error);
        EXPECT_EQ(bytes, "kept:" + file.substr(0, c.bytes));
        EXPECT_EQ(g_script.calls.given(), c.answers.size());
    }
}

TEST(ReadAll, RealDescriptors) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], "A:\r\n\x1a", 5), 5);
    ::close(fds[1]);
    std::string bytes;
    EXPECT_EQ(ReadAll(fds[0], 1024, bytes), 0);
    EXPECT_EQ(bytes, "A:\r\n\x1a");
    ::close(fds[0]);

    // A positioned read of a file, from an offset, leaves the descriptor's position alone.
    char path[] = "/tmp/read_all_test.XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::unlink(path);
    ASSERT_EQ(::write(fd, "0123456789", 10), 10);
    std::string part(4, '\0');
    const ReadOutcome got = ReadFull(fd, part, 3, SystemReadAt);
    EXPECT_EQ(got.bytes, 4U);
    EXPECT_EQ(part, "3456");
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 10);
    EXPECT_EQ(ReadFull(fd, part, 8, SystemReadAt).bytes, 2U);

    // A positioned read to the end goes on from where each chunk ended.
    std::string large(200000, '\0');
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i % 251);
    ASSERT_EQ(::pwrite(fd, large.data(), large.size(), 0), static_cast<ssize_t>(large.size()));
    std::string whole;
    EXPECT_EQ(ReadAll(fd, large.size(), whole, SystemReadAt), 0);
    EXPECT_EQ(whole, large);
    ::close(fd);
}

}  // namespace
}  // namespace platform
