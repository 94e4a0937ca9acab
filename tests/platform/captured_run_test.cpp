// A child run with its streams piped and under limits: the limits hold once it has its input,
// and a child that writes too much, runs too long or crashes ends alone, saying which. A child
// kept to answer request after request: frames of any size in both directions, the same
// limits, and a fresh child after one that failed.
#include "platform/captured_run.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <string>
#include <vector>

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
        bool crashed;       // of itself, not stopped by its limits
        const char* shown;  // the signal as a message names it
    } cases[] = {
        {"too much output", "cat >/dev/null; exec cat /dev/zero", 30, small_output, false, true,
         SIGKILL, false, "Killed"},
        {"past its time",
         "cat >/dev/null; sleep 30",
         0.3,
         {},
         true,
         false,
         SIGKILL,
         false,
         "Killed"},
        {"past its processor time",
         "cat >/dev/null; kill -XCPU $$",
         30,
         {},
         false,
         false,
         SIGXCPU,
         false,
         "CPU time limit exceeded"},
        {"a crash",
         "cat >/dev/null; kill -SEGV $$",
         30,
         {},
         false,
         false,
         SIGSEGV,
         true,
         "Segmentation fault"},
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
        EXPECT_EQ(run.exit.Crashed(), c.crashed);
        EXPECT_EQ(SignalName(run.exit.signal), c.shown);
    }
    const CapturedRun exited =
        RunCaptured({"/bin/sh", "-c", "cat >/dev/null; exit 3"}, "/", "x", 30);
    EXPECT_EQ(exited.exit.code, 3);
    EXPECT_FALSE(exited.exit.Crashed());
    EXPECT_EQ(SignalName(12345), "signal 12345");
    const CapturedRun missing = RunCaptured({"/nonexistent/decoder"}, "/", "", 5);
    EXPECT_EQ(missing.error, "cannot run /nonexistent/decoder: No such file or directory");
}

// A shell script that answers each 4-byte request with the frame `reply` prints (less than
// 256 bytes), then does `after`.
std::vector<std::string> Answering(const std::string& reply, const std::string& after = "") {
    return {"/bin/sh", "-c",
            "while [ \"$(head -c 8 | wc -c)\" = 8 ]; do out=$(" + reply +
                "); printf \"$(printf '\\\\%03o' ${#out})\\000\\000\\000%s\" \"$out\"; " + after +
                " done"};
}

TEST(ServingChild, AnswersRequestAfterRequestOfAnySize) {
    // cat sends each frame back as it came: the reply is the request.
    ServingChild child({"/bin/cat"}, {});
    std::string large(3 * 1024 * 1024 + 7, '\0');
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 + i / 251);
    const std::vector<std::string> requests = {"imd\nfirst", "", large, std::string(1, '\xff')};
    for (std::size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        const ServedReply reply = child.Ask(requests[i], 30);
        ASSERT_TRUE(reply.Replied()) << reply.error;
        EXPECT_EQ(reply.reply, requests[i]);
        EXPECT_EQ(child.Answered(), i + 1);
    }
    child.Retire();
    EXPECT_EQ(child.Answered(), 0u);
    const ServedReply again = child.Ask("after", 30);
    ASSERT_TRUE(again.Replied()) << again.error;
    EXPECT_EQ(again.reply, "after");
    EXPECT_EQ(child.Answered(), 1u);
}

TEST(ServingChild, TheLimitsHoldForEveryRequest) {
    ProcessLimits limits;
    limits.memory_bytes = 256u * 1024 * 1024;
    limits.cpu_seconds = 70;
    limits.core_files = false;
    ServingChild child(Answering("ulimit -v; ulimit -c; ulimit -t"), limits);
    for (int i = 0; i < 2; ++i) {
        const ServedReply reply = child.Ask("next", 30);
        ASSERT_TRUE(reply.Replied()) << reply.error;
        EXPECT_EQ(reply.reply, "262144\n0\n70");
    }
}

TEST(ServingChild, AChildThatFailsEndsAloneAndTheNextRequestHasAFreshOne) {
    ProcessLimits small_output;
    small_output.max_output = 1000;
    const struct {
        const char* description;
        std::vector<std::string> argv;
        double seconds;
        ProcessLimits limits;
        bool timed_out, too_much;
        int signal;  // 0: it exited with code 3
    } cases[] = {
        // Each answers its first request, then fails the next (the last fails at once).
        {"a crash after its first reply",
         Answering("echo yes", "kill -SEGV $$;"),
         30,
         {},
         false,
         false,
         SIGSEGV},
        {"an end after its first reply", Answering("echo yes", "exit 3;"), 30, {}, false, false, 0},
        {"past its time", Answering("echo yes", "sleep 30;"), 0.5, {}, true, false, SIGKILL},
        {"a reply longer than its limit",
         {"/bin/sh", "-c", "head -c 8 >/dev/null; printf '\\000\\020\\000\\000'; sleep 30"},
         30,
         small_output,
         false,
         true,
         SIGKILL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        ServingChild child(c.argv, c.limits);
        for (int round = 0; round < 2; ++round) {
            if (!c.too_much) {
                // The answered request has all the time a loaded machine needs; only the
                // failing one is held to the case's time.
                const ServedReply first = child.Ask("ping", 30);
                ASSERT_TRUE(first.Replied()) << first.error;
                EXPECT_EQ(first.reply, "yes");
            }
            const ServedReply failed = child.Ask("ping", c.seconds);
            EXPECT_FALSE(failed.Replied());
            EXPECT_EQ(failed.error, "");
            EXPECT_EQ(failed.timed_out, c.timed_out);
            EXPECT_EQ(failed.too_much, c.too_much);
            EXPECT_EQ(failed.ended, !c.timed_out && !c.too_much);
            EXPECT_EQ(failed.exit.signaled, c.signal != 0);
            EXPECT_EQ(c.signal != 0 ? failed.exit.signal : failed.exit.code,
                      c.signal != 0 ? c.signal : 3);
            EXPECT_EQ(child.Answered(), 0u);
        }
    }
    ServingChild missing({"/nonexistent/decoder"}, {});
    EXPECT_EQ(missing.Ask("x", 5).error,
              "cannot run /nonexistent/decoder: No such file or directory");
}

// Processor seconds this process has used, rounded up.
rlim_t SecondsUsed() {
    rusage used{};
    EXPECT_EQ(::getrusage(RUSAGE_SELF, &used), 0);
    const double seconds =
        static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
        static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) * 1e-6;
    return static_cast<rlim_t>(std::ceil(seconds));
}

// A serving child's share for one request: counted from what it has used, and never past the
// hard limit its parent set. (The test's own process takes the limits; it ends with the test.)
TEST(ServingChild, EachRequestHasItsProcessorTimePastWhatWasUsed) {
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_CPU, &limit), 0);
    const rlim_t hard = limit.rlim_max;
    const rlim_t before = SecondsUsed();
    ASSERT_TRUE(LimitProcessorTimeFromNow(1000));
    const rlim_t after = SecondsUsed();
    ASSERT_EQ(::getrlimit(RLIMIT_CPU, &limit), 0);
    EXPECT_GE(limit.rlim_cur, before + 1000);
    EXPECT_LE(limit.rlim_cur, after + 1000);
    EXPECT_EQ(limit.rlim_max, hard);

    limit.rlim_max = after + 500;
    limit.rlim_cur = after + 1;
    ASSERT_EQ(::setrlimit(RLIMIT_CPU, &limit), 0);
    ASSERT_TRUE(LimitProcessorTimeFromNow(1000));
    ASSERT_EQ(::getrlimit(RLIMIT_CPU, &limit), 0);
    EXPECT_EQ(limit.rlim_cur, after + 500);
}

}  // namespace
}  // namespace platform
