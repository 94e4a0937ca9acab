// A child run with its streams piped and under limits: the limits hold once it has its input,
// and a child that writes too much, runs too long or crashes ends alone, saying which.
#include "platform/captured_run.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace platform {
namespace {

TEST(CapturedRun, TheLimitsHoldOnceTheChildHasItsInput) {
    ProcessLimits limits;
    limits.memory_bytes = 256u * 1024 * 1024;
    limits.cpu_seconds = 7;
    limits.core_files = false;
    // The shell reads its input before it looks at its limits, as the decoder does.
    const CapturedRun run =
        RunCaptured({"/bin/sh", "-c", "cat >/dev/null; ulimit -v; ulimit -c; ulimit -t"}, "/", "go",
                    30, limits);
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(run.exit.code, 0) << run.err;
    EXPECT_EQ(run.out, "262144\n0\n7\n");
}

TEST(CapturedRun, AChildEndsAloneAndSaysHow) {
    ProcessLimits small_output;
    small_output.max_output = 1000;
    const struct {
        const char* description;
        const char* script;
        double seconds;
        ProcessLimits limits;
        bool timed_out, too_much;
        int signal;
    } cases[] = {
        {"too much output", "cat >/dev/null; exec cat /dev/zero", 30, small_output, false, true,
         SIGKILL},
        {"past its time", "cat >/dev/null; sleep 30", 0.3, {}, true, false, SIGKILL},
        {"a crash", "cat >/dev/null; kill -SEGV $$", 30, {}, false, false, SIGSEGV},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        const CapturedRun run =
            RunCaptured({"/bin/sh", "-c", c.script}, "/", "x", c.seconds, c.limits);
        EXPECT_EQ(run.error, "");
        EXPECT_EQ(run.timed_out, c.timed_out);
        EXPECT_EQ(run.too_much, c.too_much);
        EXPECT_TRUE(run.exit.signaled);
        EXPECT_EQ(run.exit.signal, c.signal);
    }
    const CapturedRun missing = RunCaptured({"/nonexistent/decoder"}, "/", "", 5);
    EXPECT_EQ(missing.error, "cannot run /nonexistent/decoder: No such file or directory");
}

}  // namespace
}  // namespace platform
