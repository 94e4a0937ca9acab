#include "platform/captured_run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The child's side between fork and exec: only calls that are safe after a fork in a process
// with threads. An exec that fails writes its error number to `report`.
[[noreturn]] void StartChild(char* const* args, const char* folder, int in, int out, int err,
                             int report) {
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    if (::dup2(in, STDIN_FILENO) >= 0 && ::dup2(out, STDOUT_FILENO) >= 0 &&
        ::dup2(err, STDERR_FILENO) >= 0 && ::chdir(folder) == 0)
        ::execv(args[0], args);
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(report, &error, sizeof error);
    ::_exit(127);
}

}  // namespace

CapturedRun RunCaptured(const std::vector<std::string>& argv, const std::string& folder,
                        std::string_view input, double timeout_seconds) {
    static std::once_flag ignore_sigpipe;
    std::call_once(ignore_sigpipe, [] { ::signal(SIGPIPE, SIG_IGN); });

    CapturedRun run;
    // Close-on-exec everywhere: a child started by another thread must not hold these pipes,
    // or their ends would never see the end of the data.
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1}, report[2] = {-1, -1};
    for (int* p : {in, out, err, report}) {
        if (::pipe2(p, O_CLOEXEC) != 0) {
            run.error = std::string("cannot make a pipe: ") + std::strerror(errno);
            for (int* q : {in, out, err, report}) CloseFd(q[0]), CloseFd(q[1]);
            return run;
        }
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) StartChild(args.data(), folder.c_str(), in[0], out[1], err[1], report[1]);
    CloseFd(in[0]);
    CloseFd(out[1]);
    CloseFd(err[1]);
    CloseFd(report[1]);
    int exec_error = 0;
    if (pid < 0) {
        exec_error = errno;
    } else if (::read(report[0], &exec_error, sizeof exec_error) <= 0) {
        exec_error = 0;  // the pipe closed on a successful exec
    }
    CloseFd(report[0]);
    if (exec_error != 0) {
        run.error = "cannot run " + argv[0] + ": " + std::strerror(exec_error);
        if (pid > 0) ::waitpid(pid, nullptr, 0);
        CloseFd(in[1]), CloseFd(out[0]), CloseFd(err[0]);
        return run;
    }

    int to_child = in[1];
    ::fcntl(to_child, F_SETFL, ::fcntl(to_child, F_GETFL) | O_NONBLOCK);
    std::size_t written = 0;
    if (input.empty()) CloseFd(to_child);
    int from_out = out[0], from_err = err[0];
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(timeout_seconds));
    while (from_out >= 0 || from_err >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            run.timed_out = true;
            ::kill(pid, SIGKILL);
            break;
        }
        pollfd fds[3];
        nfds_t count = 0;
        const auto watch = [&](int fd, short events) {
            if (fd >= 0) fds[count++] = {fd, events, 0};
        };
        watch(from_out, POLLIN);
        watch(from_err, POLLIN);
        watch(to_child, POLLOUT);
        const int ready = ::poll(fds, count, static_cast<int>(left.count()) + 1);
        if (ready < 0 && errno != EINTR) break;
        for (nfds_t i = 0; i < count && ready > 0; ++i) {
            if (fds[i].revents == 0) continue;
            if (fds[i].fd == to_child) {
                const ssize_t n = ::write(to_child, input.data() + written, input.size() - written);
                if (n > 0) written += static_cast<std::size_t>(n);
                // The child may end without reading all its input; that is its business.
                if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size())
                    CloseFd(to_child);
                continue;
            }
            char chunk[8192];
            const ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                (fds[i].fd == from_out ? run.out : run.err)
                    .append(chunk, static_cast<std::size_t>(n));
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                CloseFd(fds[i].fd == from_out ? from_out : from_err);
            }
        }
    }
    CloseFd(to_child);
    CloseFd(from_out);
    CloseFd(from_err);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            run.error = "waiting for " + argv[0] + ": " + std::strerror(errno);
            return run;
        }
    }
    if (WIFSIGNALED(status)) {
        run.exit.signaled = true;
        run.exit.signal = WTERMSIG(status);
    } else if (WIFEXITED(status)) {
        run.exit.code = WEXITSTATUS(status);
    }
    return run;
}

}  // namespace platform
