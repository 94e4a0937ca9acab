// Closed standard descriptors are filled at the start, so that nothing the program opens later
// takes their numbers. Each case runs in a child process, whose descriptors it may close.
#include "platform/standard_descriptors.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/in_child.hpp"

namespace platform {
namespace {

using tavello::testing::InChild;

// What a descriptor is after the filling: 'r' reads as empty, 'w' takes writes, 'x' refuses
// writes as a closed one does (EBADF).
char Kind(int fd) {
    char byte = 0;
    if (fd == 0) return read(fd, &byte, 1) == 0 ? 'r' : '?';
    if (write(fd, "", 0) == 0 && write(fd, "x", 1) == 1) return 'w';
    return errno == EBADF ? 'x' : '?';
}

TEST(StandardDescriptors, ClosedOnesGetDevNullOpenOnesStay) {
    struct Case {
        const char* what;
        std::vector<int> closed;
        std::string kinds;  // of descriptors 0, 1 and 2 afterwards
    };
    const std::vector<Case> cases = {
        {"standard input closed", {0}, "rww"},
        {"standard output closed", {1}, "rxw"},
        {"all three closed", {0, 1, 2}, "rxx"},
        {"output and error closed", {1, 2}, "rxx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int status = InChild([&c] {
            // Known descriptors to start from: /dev/null to read, /dev/null to write.
            const int in = open("/dev/null", O_RDONLY);
            const int out = open("/dev/null", O_WRONLY);
            dup2(in, 0);
            dup2(out, 1);
            dup2(out, 2);
            close(in);
            close(out);
            for (int fd : c.closed) close(fd);
            if (!FillClosedStandardDescriptors()) return 10;
            for (int fd = 0; fd <= 2; ++fd)
                if (Kind(fd) != c.kinds[static_cast<std::size_t>(fd)]) return 20 + fd;
            // The next descriptor opened is above the three.
            const int next = open("/dev/null", O_RDONLY);
            return next > 2 ? 0 : 30;
        });
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

}  // namespace
}  // namespace platform
