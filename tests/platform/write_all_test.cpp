// The one write loop over a scripted system call: interruptions, short writes, a full disk, a
// descriptor that does not block and is full, and a call that writes nothing.
#include "platform/write_all.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/scripted_calls.hpp"

namespace platform {
namespace {

// One answer of the scripted write: take up to so many bytes, or fail with an errno.
using Answer = tavello::testing::CallAnswer;
constexpr std::size_t kAll = tavello::testing::kAllBytes;

// What the scripted call answers in turn, and what it was given.
struct Script {
    tavello::testing::CallScript calls;
    int fd = -1;
    std::string written;
};
Script g_script;

long ScriptedWrite(int fd, const char* bytes, std::size_t count) {
    EXPECT_EQ(fd, g_script.fd);
    return g_script.calls.Next(count, [bytes](std::size_t n) {
        g_script.written.append(bytes, n);
        return n;
    });
}

TEST(WriteAll, ScriptedSystemCalls) {
    // The descriptor of /dev/null, which is always ready, stands for one the loop waits on.
    const int ready_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(ready_fd, 0);
    const std::string text = "THE LABEL RECORD\r\n";
    const struct {
        const char* description;
        std::string_view bytes;
        WhenFull when_full;
        std::vector<Answer> answers;
        int error;            // what the loop returns
        std::size_t written;  // the bytes taken by then
    } cases[] = {
        {"one call takes all", text, WhenFull::kWait, {{kAll}}, 0, text.size()},
        {"EINTR, then all", text, WhenFull::kWait, {{0, EINTR}, {kAll}}, 0, text.size()},
        {"short writes go on from where the last ended",
         text,
         WhenFull::kWait,
         {{3}, {1}, {0, EINTR}, {5}, {kAll}},
         0,
         text.size()},
        {"ENOSPC after a part: its errno, what was taken kept",
         text,
         WhenFull::kWait,
         {{4}, {0, ENOSPC}},
         ENOSPC,
         4},
        {"EPIPE at once", text, WhenFull::kWait, {{0, EPIPE}}, EPIPE, 0},
        {"full and waited for", text, WhenFull::kWait, {{2}, {0, EAGAIN}, {kAll}}, 0, text.size()},
        {"full and given up", text, WhenFull::kGiveUp, {{2}, {0, EAGAIN}}, EAGAIN, 2},
        {"nothing written and no reason", text, WhenFull::kWait, {{0}}, EIO, 0},
        {"no bytes: no call", "", WhenFull::kWait, {}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        g_script = Script();
        g_script.calls = tavello::testing::CallScript(c.answers);
        g_script.fd = ready_fd;
        EXPECT_EQ(WriteAllOrErrno(ready_fd, c.bytes, c.when_full, ScriptedWrite), c.error);
        EXPECT_EQ(g_script.written, c.bytes.substr(0, c.written));
        EXPECT_EQ(g_script.calls.given(), c.answers.size());
    }
    ::close(ready_fd);
}

TEST(WriteAll, RealDescriptors) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    EXPECT_TRUE(WriteAll(fds[1], "A:\r\n"));
    char got[8] = {};
    EXPECT_EQ(::read(fds[0], got, sizeof got), 4);
    EXPECT_EQ(std::string(got), "A:\r\n");
    ::close(fds[0]);
    // No reader left: EPIPE, with the signal that would end the test ignored meanwhile.
    ::signal(SIGPIPE, SIG_IGN);
    EXPECT_EQ(WriteAllOrErrno(fds[1], "B:\r\n"), EPIPE);
    ::signal(SIGPIPE, SIG_DFL);
    ::close(fds[1]);
    // A full disk: /dev/full refuses every write with ENOSPC.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full >= 0) {
        EXPECT_EQ(WriteAllOrErrno(full, "NAMEDISK"), ENOSPC);
        EXPECT_FALSE(WriteAll(full, "NAMEDISK"));
        ::close(full);
    }
}

}  // namespace
}  // namespace platform
