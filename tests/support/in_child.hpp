// A piece of a test run in a forked child, for checks that close the process's own descriptors,
// raise signals that end it or change its signal handling: the test process stays as it was.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace tavello::testing {

// Runs `body` in a forked child that leaves no core file and ends with what `body` returns;
// gives the child's wait status (WIFEXITED, WIFSIGNALED and the rest read it).
inline int InChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        ::_exit(body());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return status;
}

}  // namespace tavello::testing
