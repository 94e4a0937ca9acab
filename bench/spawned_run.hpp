// What the benchmarks that time whole programs share: a program run with its output to
// /dev/null, timed from spawn to exit with its peak memory; the median of the runs; and the
// shell line that makes a fixture. Any failure ends the benchmark, named by `bench`.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

struct Run {
    double microseconds = 0;
    long peak_kb = 0;
};

// Runs argv with standard output (and with `quiet`, standard error) to /dev/null; an exit
// status above `last_good` ends the benchmark.
inline Run Spawn(const char* bench, const std::vector<std::string>& argv, int last_good = 0,
                 bool quiet = false) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (quiet) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
        std::fprintf(stderr, "%s: cannot run %s\n", bench, args[0]);
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) > last_good) {
        std::fprintf(stderr, "%s: %s failed\n", bench,
                     argv.size() > 1 ? (argv[0] + " " + argv[1]).c_str() : args[0]);
        std::exit(1);
    }
    return {std::chrono::duration<double, std::micro>(end - start).count(), usage.ru_maxrss};
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

inline void Shell(const char* bench, const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "%s: failed: %s\n", bench, command.c_str());
        std::exit(1);
    }
}

}  // namespace bench
