/*
 * Runs child programs and exchanges bytes with them over pipes, in two ways. RunCaptured starts a
 * child for one input and gathers its output until it ends; ServingChild keeps a child between
 * requests and trades frames with it, each a four-byte length and then the bytes. Both start the
 * child, set its limits and only then send input, and both use one poll loop with a deadline for
 * writing and reading, so neither side can block the other on a full pipe. WriteFrame and
 * ReadFrame handle the same frames on a single descriptor. The remaining functions make files in
 * memory and tune the calling process itself.
 */
#include "platform/captured_run.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/read_all.hpp"
#include "platform/signals.hpp"
#include "platform/write_all.hpp"

namespace platform {

namespace {

void CloseFd(int& fd) {
    // Setting -1 makes a repeated close do nothing; closing the old number again could hit a
    // descriptor opened since by another thread.
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Sets the limits on a child that exists but has not been given its input yet. A child
// started with posix_spawn shares no memory pages with this process, which a fork of a
// process of many threads would copy on every write; the limits follow the start, and the
// input, that the child's work waits for, follows them.
bool SetLimits(pid_t pid, const ProcessLimits& limits) {
    // Each requested limit is tried even after another has failed, since the call stands before
    // `&& ok`.
    bool ok = true;
    if (!limits.core_files) {
        const rlimit none{0, 0};
        ok = ::prlimit(pid, RLIMIT_CORE, &none, nullptr) == 0 && ok;
    }
    // RLIMIT_AS counts address space, not memory in use, so mapped libraries and reserved ranges
    // count too. Zero means no limit is set.
    if (limits.memory_bytes != 0) {
        const rlimit memory{limits.memory_bytes, limits.memory_bytes};
        ok = ::prlimit(pid, RLIMIT_AS, &memory, nullptr) == 0 && ok;
    }
    if (limits.cpu_seconds != 0) {
        // At the soft limit the kernel sends SIGXCPU, at the hard one SIGKILL: 10 seconds gives 10
        // and 11, which leaves a child that handles the first signal a second to finish.
        const rlimit cpu{limits.cpu_seconds, limits.cpu_seconds + 1};
        ok = ::prlimit(pid, RLIMIT_CPU, &cpu, nullptr) == 0 && ok;
    }
    return ok;
}

// From the first child on, a write to a pipe whose reader has gone gives an error, not SIGPIPE.
void IgnoreSigpipe() {
    static std::once_flag ignore_sigpipe;
    std::call_once(ignore_sigpipe, [] { ::signal(SIGPIPE, SIG_IGN); });
}

std::chrono::steady_clock::time_point DeadlineIn(double seconds) {
    // The steady clock keeps a change of the system time from moving the deadline.
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
               std::chrono::duration<double>(seconds));
}

// Milliseconds to the deadline, at least 0.
int MillisecondsTo(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The part of a millisecond cut off by the cast is added back, so that poll does not wake just
    // before the deadline: 12.7 ms left gives 13. Less than a whole millisecond left already
    // counts as 0, which callers take as expired.
    return left.count() <= 0 ? 0 : static_cast<int>(left.count()) + 1;
}

constexpr std::size_t kFrameHeader = 4;

// Low byte first: a length of 300 becomes 2C 01 00 00. Four bytes hold lengths below 2^32.
std::array<char, kFrameHeader> FrameHeader(std::size_t length) {
    std::array<char, kFrameHeader> header{};
    for (std::size_t i = 0; i < kFrameHeader; ++i)
        header[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    return header;
}

std::size_t FrameLength(const std::array<char, kFrameHeader>& header) {
    std::size_t length = 0;
    // The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended over the
    // higher bytes.
    for (std::size_t i = 0; i < kFrameHeader; ++i)
        length |= std::size_t{static_cast<unsigned char>(header[i])} << (8 * i);
    return length;
}

// Reads exactly `count` bytes; the bytes read before the end or a failure.
std::size_t ReadExactly(int fd, char* out, std::size_t count) {
    return ReadFull(fd, std::span(out, count)).bytes;
}

// How long a child whose input has ended is given to end by itself.
constexpr double kRetireSeconds = 5;

// Pipes of a megabyte where the system allows: a diskette's sectors cross in a few writes.
void WidenPipe(int fd) { ::fcntl(fd, F_SETPIPE_SZ, 1 << 20); }

}  // namespace

// The reading loop lasts until both outputs are closed, not until the child exits, so a process
// the child leaves behind with these pipes open keeps it going up to the deadline.
CapturedRun RunCaptured(const std::vector<std::string>& argv, const std::string& folder,
                        std::string_view input, double timeout_seconds,
                        const ProcessLimits& limits) {
    IgnoreSigpipe();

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
    // The child has its own copies of these ends. If this process kept the write ends of the
    // outputs, reading them would never reach the end.
    CloseFd(in[0]);
    CloseFd(out[1]);
    CloseFd(err[1]);
    if (spawned != 0) {
        run.error = StartFailure(argv[0], spawned);
        CloseFd(in[1]), CloseFd(out[0]), CloseFd(err[0]);
        return run;
    }
    if (!SetLimits(pid, limits)) {
        // The message is made before kill and waitpid, either of which could change errno. The
        // child is reaped here so that it does not remain a zombie.
        run.error = "cannot limit " + argv[0] + ": " + std::strerror(errno);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        CloseFd(in[1]), CloseFd(out[0]), CloseFd(err[0]);
        return run;
    }

    // A signal that ends this process ends the child too, until it is reaped.
    const int marked = MarkChildForEnding(pid);
    // From here on the pipe is closed through `to_child`, never `in[1]`. It is non-blocking so
    // that a write takes what fits and returns; a blocking one could wait on a child that is
    // itself waiting for its output to be read.
    int to_child = in[1];
    ::fcntl(to_child, F_SETFL, ::fcntl(to_child, F_GETFL) | O_NONBLOCK);
    std::size_t written = 0;
    if (input.empty()) CloseFd(to_child);
    int from_out = out[0], from_err = err[0];
    const auto deadline = DeadlineIn(timeout_seconds);
    while (from_out >= 0 || from_err >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Output read before the deadline stays in `run.out` and `run.err`, and the child is still
        // reaped below.
        if (left.count() <= 0) {
            run.timed_out = true;
            ::kill(pid, SIGKILL);
            break;
        }
        pollfd fds[3];
        nfds_t count = 0;
        const auto watch = [&](int fd, short events) {
            // Closed pipes are left out, so a pipe has no fixed place in `fds`; the loop below
            // tells them apart by descriptor.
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
            // poll also reports a hang-up without being asked; read then gives the remaining
            // bytes, or 0 at the end.
            const ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                (fds[i].fd == from_out ? run.out : run.err)
                    .append(chunk, static_cast<std::size_t>(n));
                // Checked after the append, so `run.out` can exceed the limit by up to one chunk,
                // 65536 bytes.
                if (run.out.size() > limits.max_output) {
                    run.too_much = true;
                    ::kill(pid, SIGKILL);
                    CloseFd(from_out);
                    CloseFd(from_err);
                    // The remaining entries of `fds` may name descriptors just closed, so they
                    // must not be looked at.
                    break;
                }
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                CloseFd(fds[i].fd == from_out ? from_out : from_err);
            }
        }
    }
    // After an early exit from the loop some pipes are still open. Closing them before the wait
    // keeps the child from blocking on a full pipe that nobody reads.
    CloseFd(to_child);
    CloseFd(from_out);
    CloseFd(from_err);
    // Waited for without being reaped, so that its pid is not another's when it is unmarked.
    siginfo_t ended = {};
    while (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT) < 0 &&
           errno == EINTR) {
    }
    UnmarkChild(marked);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            run.error = "waiting for " + argv[0] + ": " + std::strerror(errno);
            return run;
        }
    }
    // Runs that were killed for time or size come here too, so `exit` is set beside `timed_out` or
    // `too_much`.
    run.exit = ExitOf(status);
    return run;
}

MemoryFile MakeMemoryFile(std::string_view name, std::string_view bytes) {
    MemoryFile file;
    // memfd_create needs a terminated string, which a string_view does not promise.
    const std::string label(name);
    const int fd = ::memfd_create(label.c_str(), MFD_CLOEXEC);
    if (fd < 0) {
        file.error = std::string("cannot make a file in memory: ") + std::strerror(errno);
        return file;
    }
    if (const int error = WriteAllOrErrno(fd, bytes); error != 0) {
        file.error = std::string("cannot fill a file in memory: ") + std::strerror(error);
        ::close(fd);
        return file;
    }
    // Set only on success; the caller then owns the descriptor and gives it up with
    // CloseMemoryFile.
    file.fd = fd;
    // "self" is whichever process opens the path, so it leads to this file only where the file is
    // open under the same number.
    file.path = "/proc/self/fd/" + std::to_string(fd);
    return file;
}

void CloseMemoryFile(MemoryFile& file) {
    if (file.fd >= 0) ::close(file.fd);
    file.fd = -1;
    file.path.clear();
}

// Starts nothing; the first Ask does.
ServingChild::ServingChild(std::vector<std::string> argv, const ProcessLimits& limits)
    : argv_(std::move(argv)), limits_(limits) {}

// May block for up to kRetireSeconds while the child ends by itself.
ServingChild::~ServingChild() { Retire(); }

// On failure `pid_` stays 0, so the next Ask tries a fresh start.
bool ServingChild::Start(ServedReply& reply) {
    IgnoreSigpipe();
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    const int discard = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // The first failure skips the calls after it; their descriptors are still -1, which CloseFd
    // passes over.
    if (discard < 0 || ::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        reply.error = std::string("cannot make a pipe: ") + std::strerror(errno);
        for (int* fd : {&in[0], &in[1], &out[0], &out[1]}) CloseFd(*fd);
        if (discard >= 0) ::close(discard);
        return false;
    }
    // The result is ignored: with a smaller pipe the same bytes only take more rounds.
    WidenPipe(in[1]);
    WidenPipe(out[1]);
    int pid = 0;
    const int spawned = StartChild(argv_, "/", {in[0], out[1], discard}, pid);
    CloseFd(in[0]);
    CloseFd(out[1]);
    ::close(discard);
    if (spawned != 0) {
        reply.error = StartFailure(argv_[0], spawned);
        CloseFd(in[1]), CloseFd(out[0]);
        return false;
    }
    if (!SetLimits(pid, limits_)) {
        reply.error = "cannot limit " + argv_[0] + ": " + std::strerror(errno);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        CloseFd(in[1]), CloseFd(out[0]);
        return false;
    }
    ::fcntl(in[1], F_SETFL, ::fcntl(in[1], F_GETFL) | O_NONBLOCK);
    // Recorded only once nothing more can fail, so a set `pid_` means a limited child with both
    // pipes open.
    pid_ = pid;
    to_child_ = in[1];
    from_child_ = out[0];
    answered_ = 0;
    return true;
}

// Ends the child and returns the object to its state without one. Without `kill`, closing the
// pipes is the signal to end: the child sees the end of its input and has until `deadline` before
// SIGKILL.
void ServingChild::Stop(bool kill, ServedReply* reply,
                        std::chrono::steady_clock::time_point deadline) {
    if (pid_ == 0) return;
    if (kill) ::kill(pid_, SIGKILL);
    CloseFd(to_child_);
    CloseFd(from_child_);
    int status = 0;
    while (true) {
        // A killed child can be waited for without a time limit; otherwise the call returns at
        // once so that the deadline can be checked.
        const pid_t got = ::waitpid(pid_, &status, kill ? 0 : WNOHANG);
        if (got == pid_ || (got < 0 && errno != EINTR)) break;
        if (got == 0 && MillisecondsTo(deadline) == 0) {
            ::kill(pid_, SIGKILL);
            // Turns the next waitpid into a blocking one.
            kill = true;
        } else if (got == 0) {
            // 200,000 ns, a fifth of a millisecond, between looks at the child.
            const timespec pause = {0, 200'000};
            ::nanosleep(&pause, nullptr);
        }
    }
    if (reply != nullptr) reply->exit = ExitOf(status);
    pid_ = 0;
    answered_ = 0;
}

void ServingChild::Retire() { Stop(false, nullptr, DeadlineIn(kRetireSeconds)); }

// One exchange, request then reply. The pipes and the count are used without a lock, so calls on
// one object must not overlap. After a failure the child is stopped, and the next call starts a
// new one.
ServedReply ServingChild::Ask(std::string_view request, double timeout_seconds) {
    ServedReply reply;
    if (pid_ == 0 && !Start(reply)) return reply;
    // Taken after Start, so the time to start a child is not counted against the request.
    const auto deadline = DeadlineIn(timeout_seconds);
    const std::array<char, kFrameHeader> header = FrameHeader(request.size());
    std::size_t sent = 0;  // of the header, then the request
    const std::size_t to_send = kFrameHeader + request.size();
    std::array<char, kFrameHeader> reply_header{};
    std::size_t got = 0;  // of the reply's header, then the reply
    std::size_t length = 0;
    bool sending = true;
    while (true) {
        const int wait = MillisecondsTo(deadline);
        if (wait == 0) {
            reply.timed_out = true;
            Stop(true, &reply, deadline);
            return reply;
        }
        // The sending pipe comes second so that a count of 1 drops it once the request is out. It
        // stays open, since closing it would tell the child to end.
        pollfd fds[2] = {{from_child_, POLLIN, 0}, {to_child_, POLLOUT, 0}};
        const int ready = ::poll(fds, sending ? 2 : 1, wait);
        if (ready < 0 && errno != EINTR) {
            reply.error = std::string("waiting for ") + argv_[0] + ": " + std::strerror(errno);
            Stop(true, &reply, deadline);
            return reply;
        }
        if (ready <= 0) continue;
        if (sending && fds[1].revents != 0) {
            // `sent` runs over header and request as one stream. For a 10-byte request `to_send`
            // is 14; at `sent` 4 the write starts at the request's first byte with 10 to go.
            const char* from =
                sent < kFrameHeader ? header.data() + sent : request.data() + (sent - kFrameHeader);
            const std::size_t count = sent < kFrameHeader ? kFrameHeader - sent : to_send - sent;
            const ssize_t n = ::write(to_child_, from, count);
            if (n > 0) sent += static_cast<std::size_t>(n);
            // A child that stops reading has ended, or is about to: its end is read below.
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || sent == to_send) sending = false;
        }
        if (fds[0].revents == 0) continue;
        const bool in_header = got < kFrameHeader;
        char* into =
            in_header ? reply_header.data() + got : reply.reply.data() + (got - kFrameHeader);
        // Never asks for more than the rest of this frame: with a length of 100 and 54 bytes got,
        // 4 + 100 - 54 = 50 remain.
        const std::size_t want = in_header ? kFrameHeader - got : kFrameHeader + length - got;
        const ssize_t n = ::read(from_child_, into, want);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        // The child closed its output or the read failed. A partial reply is dropped, and the
        // child may still exit by itself within the deadline, so that its own exit status is
        // reported.
        if (n <= 0) {
            reply.ended = true;
            reply.reply.clear();
            Stop(false, &reply, deadline);
            return reply;
        }
        got += static_cast<std::size_t>(n);
        if (in_header && got == kFrameHeader) {
            length = FrameLength(reply_header);
            // Checked before the resize, so that a wrong length cannot cause a huge allocation.
            if (length > limits_.max_output) {
                reply.too_much = true;
                Stop(true, &reply, deadline);
                return reply;
            }
            reply.reply.resize(length);
        }
        // An empty reply is complete with its header: 4 equals 4 + 0.
        if (got >= kFrameHeader && got == kFrameHeader + length) break;
    }
    if (sending) {
        // A reply before the whole request was taken: the two are out of step.
        reply.ended = true;
        reply.reply.clear();
        Stop(true, &reply, deadline);
        return reply;
    }
    // Counts answers from the current child only; Start and Stop set it back to 0.
    ++answered_;
    return reply;
}

// False may leave part of a frame written, after which the reader can no longer find where the
// next one begins.
bool WriteFrame(int fd, std::string_view frame) {
    const std::array<char, kFrameHeader> header = FrameHeader(frame.size());
    return WriteAll(fd, std::string_view(header.data(), header.size())) && WriteAll(fd, frame);
}

FrameRead ReadFrame(int fd, std::size_t max_bytes, std::string& frame) {
    std::array<char, kFrameHeader> header{};
    const std::size_t got = ReadExactly(fd, header.data(), header.size());
    // Ending between frames is the normal close; 1 to 3 header bytes mean a frame was cut off.
    if (got == 0) return FrameRead::kEnd;
    if (got < header.size()) return FrameRead::kFailed;
    const std::size_t length = FrameLength(header);
    // The oversized frame's bytes stay unread, so no further frame can be read from this
    // descriptor after the failure.
    if (length > max_bytes) return FrameRead::kFailed;
    frame.resize(length);
    return ReadExactly(fd, frame.data(), length) == length ? FrameRead::kFrame : FrameRead::kFailed;
}

// Freed blocks stay in the process for reuse, which saves returning pages and faulting them in
// again; the price is that the heap stays near its peak size. Setting these values also turns off
// glibc's own adjusting of the thresholds.
void KeepFreedMemory() {
    // The most glibc takes for either: every block from the heap, and the heap never trimmed.
    ::mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    ::mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
}

bool LimitProcessorTimeFromNow(unsigned seconds) {
    rusage used{};
    rlimit limit{};
    if (::getrusage(RUSAGE_SELF, &used) != 0 || ::getrlimit(RLIMIT_CPU, &limit) != 0) return false;
    const double spent = static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                         static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) * 1e-6;
    const rlim_t wanted = static_cast<rlim_t>(std::ceil(spent)) + seconds;
    // A soft limit above the hard one would be refused, so it is capped there, which can leave
    // less time than asked for. The hard limit is not changed, so a later call can move the soft
    // one up again.
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
    return ::setrlimit(RLIMIT_CPU, &limit) == 0;
}

}  // namespace platform
