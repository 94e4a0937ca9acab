#include "platform/captured_run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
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

// Sets the limits on a child that exists but has not been given its input yet. A child
// started with posix_spawn shares no memory pages with this process, which a fork of a
// process of many threads would copy on every write; the limits follow the start, and the
// input, that the child's work waits for, follows them.
bool SetLimits(pid_t pid, const ProcessLimits& limits) {
    bool ok = true;
    if (!limits.core_files) {
        const rlimit none{0, 0};
        ok = ::prlimit(pid, RLIMIT_CORE, &none, nullptr) == 0 && ok;
    }
    if (limits.memory_bytes != 0) {
        const rlimit memory{limits.memory_bytes, limits.memory_bytes};
        ok = ::prlimit(pid, RLIMIT_AS, &memory, nullptr) == 0 && ok;
    }
    if (limits.cpu_seconds != 0) {
        const rlimit cpu{limits.cpu_seconds, limits.cpu_seconds + 1};
        ok = ::prlimit(pid, RLIMIT_CPU, &cpu, nullptr) == 0 && ok;
    }
    return ok;
}

}  // namespace

CapturedRun RunCaptured(const std::vector<std::string>& argv, const std::string& folder,
                        std::string_view input, double timeout_seconds,
                        const ProcessLimits& limits) {
    static std::once_flag ignore_sigpipe;
    std::call_once(ignore_sigpipe, [] { ::signal(SIGPIPE, SIG_IGN); });

    CapturedRun run;
    // Close-on-exec everywhere: a child started by another thread must not hold these pipes,
    // or their ends would never see the end of the data.
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    for (int* p : {in, out, err}) {
        if (::pipe2(p, O_CLOEXEC) != 0) {
            run.error = std::string("cannot make a pipe: ") + std::strerror(errno);
            for (int* q : {in, out, err}) CloseFd(q[0]), CloseFd(q[1]);
            return run;
        }
    }
    int pid = 0;
    const int spawned = StartChild(argv, folder, {in[0], out[1], err[1]}, pid);
    CloseFd(in[0]);
    CloseFd(out[1]);
    CloseFd(err[1]);
    if (spawned != 0) {
        run.error = StartFailure(argv[0], spawned);
        CloseFd(in[1]), CloseFd(out[0]), CloseFd(err[0]);
        return run;
    }
    if (!SetLimits(pid, limits)) {
        run.error = "cannot limit " + argv[0] + ": " + std::strerror(errno);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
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
            char chunk[65536];
            const ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                (fds[i].fd == from_out ? run.out : run.err)
                    .append(chunk, static_cast<std::size_t>(n));
                if (run.out.size() > limits.max_output) {
                    run.too_much = true;
                    ::kill(pid, SIGKILL);
                    CloseFd(from_out);
                    CloseFd(from_err);
                    break;
                }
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
    run.exit = ExitOf(status);
    return run;
}

MemoryFile MakeMemoryFile(std::string_view name, std::string_view bytes) {
    MemoryFile file;
    const std::string label(name);
    const int fd = ::memfd_create(label.c_str(), MFD_CLOEXEC);
    if (fd < 0) {
        file.error = std::string("cannot make a file in memory: ") + std::strerror(errno);
        return file;
    }
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            file.error = std::string("cannot fill a file in memory: ") + std::strerror(errno);
            ::close(fd);
            return file;
        }
        done += static_cast<std::size_t>(n);
    }
    file.fd = fd;
    file.path = "/proc/self/fd/" + std::to_string(fd);
    return file;
}

}  // namespace platform
