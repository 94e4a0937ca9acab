#include "platform/signals.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/write_all.hpp"

namespace platform {

namespace {

constexpr std::array<int, 4> kTerminationSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr std::array<int, 3> kTerminalSignals = {SIGTSTP, SIGCONT, SIGWINCH};
constexpr std::array<int, 5> kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kMaxSignal = 65;
// One file at a time per thread that writes: enough for a batch on every processor.
constexpr int kRemovalSlots = 64;
constexpr int kChildSlots = 64;
constexpr std::size_t kRemovalPathBytes = 4096;
constexpr int kSlotFree = 0;
constexpr int kSlotArmed = 1;
constexpr int kSlotTaken = 2;  // its path is being written

// Signals whose default action ends the process and that the program has no other use for:
// they end it as a crash does, with the terminal and the files put right first. SIGPIPE only
// while on a terminal; the real-time signals are added at run time.
constexpr std::array kFatalSignals = {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                                      SIGXCPU, SIGSYS,  SIGTRAP, SIGIO,     SIGPWR};

// The signal state of the process. This is the one mutable global of the console layer: a
// signal handler can reach nothing else. The handlers touch only the pipe's write end and the
// crash-restore fields, and only with async-signal-safe calls; everything else here is used
// from ordinary code alone.
// Every member starts at zero, so that the state takes no room in the executable's file, and
// the paths come last: a short command touches only the pages of the state it uses.
struct SignalState {
    volatile sig_atomic_t pipe_open = 0;
    int pipe_read = 0;
    int pipe_write = 0;
    int installs[kMaxSignal] = {};
    struct sigaction previous[kMaxSignal] = {};

    volatile sig_atomic_t crash_armed = 0;
    int crash_fd = 0;  // set before crash_armed
    struct termios crash_termios = {};
    char crash_bytes[256] = {};
    std::size_t crash_length = 0;
    bool crash_installed = false;
    struct sigaction crash_previous[kMaxSignal] = {};

    // A termination signal that reached the pipe and has not been discarded; read without
    // taking it from the pipe, by work that cannot wait on the pipe (a long file read).
    volatile sig_atomic_t termination = 0;
    // A slot is free, taken by a thread writing its path, or armed. Atomic, so that a thread
    // takes a slot without a lock, and a handler running on another thread than the marking
    // one sees the path written before the slot is armed (lock-free, so safe in a handler).
    std::atomic<int> removal_armed[kRemovalSlots] = {};
    std::atomic<int> removal_slots_used = 0;
    std::atomic<int> removal_holds = 0;
    // Files being made on some thread, not yet marked; and whether a signal is ending the
    // process, after which no more are made.
    std::atomic<int> creating = 0;
    std::atomic<int> ending = 0;
    // The end handlers are in place for marked files: set once they are, cleared before they
    // go, so that a thread that sees it set while the handlers are held marks without the lock.
    std::atomic<bool> end_for_files = false;
    bool end_installed[kMaxSignal] = {};
    // Children that a signal ending the process ends first; 0 for a free slot.
    std::atomic<int> child_pids[kChildSlots] = {};
    // Files that a signal ending the process removes first (a temporary file being written).
    char removal_paths[kRemovalSlots][kRemovalPathBytes] = {};
};

SignalState g_signals;
// Marking files happens in ordinary code, from any thread; the handler only reads the slots.
std::mutex g_removal_mutex;

// The signals whose handler removes the marked files and that can arrive from outside at any
// moment (a fault arrives only where it happens).
sigset_t RemovalSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kTerminationSignals) sigaddset(&set, signal);
    for (const int signal : kFatalSignals) sigaddset(&set, signal);
    sigaddset(&set, SIGPIPE);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&set, signal);
    return set;
}

// How many RemovalSignalsBlocked this thread holds, and its mask before the first.
thread_local int t_removal_blocks = 0;
thread_local sigset_t t_mask_before_blocks;

// Holds the removal mutex with those signals blocked on this thread: a handler that ran here
// while it was held would wait for a file that another thread cannot mark without it.
class RemovalLock {
  public:
    RemovalLock() {
        if (t_removal_blocks == 0) {
            const sigset_t block = RemovalSignals();
            pthread_sigmask(SIG_BLOCK, &block, &before_);
        }
        g_removal_mutex.lock();
    }
    ~RemovalLock() {
        g_removal_mutex.unlock();
        if (t_removal_blocks == 0) pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
    RemovalLock(const RemovalLock&) = delete;
    RemovalLock& operator=(const RemovalLock&) = delete;

  private:
    sigset_t before_{};
};

extern "C" void OnSignal(int signal) {
    const int saved_errno = errno;
    if (IsTerminationSignal(signal)) g_signals.termination = signal;
    const auto byte = static_cast<unsigned char>(signal);
    // The write end does not block: when the pipe is full, enough signals are already waiting.
    if (g_signals.pipe_open) {
        [[maybe_unused]] const ssize_t n = write(g_signals.pipe_write, &byte, 1);
    }
    errno = saved_errno;
}

extern "C" void OnCrash(int signal) {
    if (g_signals.crash_armed) {
        g_signals.crash_armed = 0;
        // The terminal's description does not block: a terminal nobody reads is given up on.
        WriteAllOrErrno(g_signals.crash_fd,
                        std::string_view(g_signals.crash_bytes, g_signals.crash_length),
                        WhenFull::kGiveUp);
        tcsetattr(g_signals.crash_fd, TCSANOW, &g_signals.crash_termios);
    }
    // No file is made from here on; one being made on another thread is marked before its
    // maker lets go, and that is waited for (a second at most, for a thread that hangs).
    g_signals.ending = 1;
    for (int wait = 0; wait < 1000 && g_signals.creating > 0; ++wait) {
        const timespec millisecond = {0, 1000000};
        nanosleep(&millisecond, nullptr);
    }
    for (int slot = 0; slot < kRemovalSlots; ++slot)
        if (g_signals.removal_armed[slot] == kSlotArmed) unlink(g_signals.removal_paths[slot]);
    for (const std::atomic<int>& child : g_signals.child_pids)
        if (const int pid = child.load(); pid > 0) kill(pid, SIGTERM);
    // SA_RESETHAND already put the default action back; raising again ends the program even
    // when the signal came from kill() rather than from a faulting instruction.
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(signal, &dfl, nullptr);
    raise(signal);
}

bool EnsurePipe() {
    if (g_signals.pipe_open) return true;
    int fds[2];
    if (pipe(fds) != 0) return false;
    for (int fd : fds) {
        fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    g_signals.pipe_read = fds[0];
    g_signals.pipe_write = fds[1];
    g_signals.pipe_open = 1;
    return true;
}

void Install(int signal) {
    if (g_signals.installs[signal]++ > 0) return;
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, &g_signals.previous[signal]);
    if (IsTerminationSignal(signal) && g_signals.previous[signal].sa_handler == SIG_IGN) {
        sigaction(signal, &g_signals.previous[signal], nullptr);
    }
}

void Remove(int signal) {
    if (g_signals.installs[signal] == 0 || --g_signals.installs[signal] > 0) return;
    sigaction(signal, &g_signals.previous[signal], nullptr);
}

template <typename Fn>
void ForSet(SignalSet set, Fn fn) {
    for (int signal : kTerminationSignals) fn(signal);
    if (set == SignalSet::kTerminal)
        for (int signal : kTerminalSignals) fn(signal);
}

// The crash handler on every signal that ends the process while the terminal or a marked
// file needs putting right (SIGPIPE only for the terminal); each signal's own disposition
// comes back once neither does. A fatal signal that was ignored stays ignored.
void UpdateEndHandlers(bool for_files) {
    const bool any = g_signals.crash_installed || for_files;
    auto set = [](int signal, bool want, bool keep_ignored) {
        if (signal <= 0 || signal >= kMaxSignal || want == g_signals.end_installed[signal]) return;
        if (!want) {
            sigaction(signal, &g_signals.crash_previous[signal], nullptr);
            g_signals.end_installed[signal] = false;
            return;
        }
        struct sigaction action = {};
        action.sa_handler = OnCrash;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        sigaction(signal, &action, &g_signals.crash_previous[signal]);
        g_signals.end_installed[signal] = true;
        if (keep_ignored && g_signals.crash_previous[signal].sa_handler == SIG_IGN) {
            sigaction(signal, &g_signals.crash_previous[signal], nullptr);
            g_signals.end_installed[signal] = false;
        }
    };
    for (int signal : kCrashSignals) set(signal, any, false);
    for (int signal : kFatalSignals) set(signal, any, true);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) set(signal, any, true);
    set(SIGPIPE, g_signals.crash_installed, true);
}

}  // namespace

bool IsTerminationSignal(int signal) {
    for (int s : kTerminationSignals)
        if (s == signal) return true;
    return false;
}

void InstallSignalHandlers(SignalSet set) {
    EnsurePipe();
    ForSet(set, Install);
}

void RemoveSignalHandlers(SignalSet set) { ForSet(set, Remove); }

int SignalPipeFd() { return g_signals.pipe_open ? g_signals.pipe_read : -1; }

int TakePendingSignal() {
    if (!g_signals.pipe_open) return 0;
    unsigned char byte = 0;
    for (;;) {
        const ssize_t n = read(g_signals.pipe_read, &byte, 1);
        if (n == 1) {
            if (byte == g_signals.termination) g_signals.termination = 0;
            return byte;
        }
        if (n < 0 && errno == EINTR) continue;
        return 0;
    }
}

void DiscardPendingSignals() {
    while (TakePendingSignal() != 0) {
    }
    g_signals.termination = 0;
}

void ArmCrashRestore(int fd, const termios& saved, std::string_view restore) {
    g_signals.crash_armed = 0;
    g_signals.crash_fd = fd;
    g_signals.crash_termios = saved;
    g_signals.crash_length = std::min(restore.size(), sizeof g_signals.crash_bytes - 1);
    std::memcpy(g_signals.crash_bytes, restore.data(), g_signals.crash_length);
    g_signals.crash_installed = true;
    UpdateEndHandlers(g_signals.end_for_files);
    g_signals.crash_armed = 1;
}

void DisarmCrashRestore() {
    g_signals.crash_armed = 0;
    g_signals.crash_installed = false;
    UpdateEndHandlers(g_signals.end_for_files);
}

namespace {

// SIGTSTP sent by `send` with its default action, which stops this process too.
template <typename Send>
void StopBySigtstp(Send send) {
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    struct sigaction mine = {};
    sigaction(SIGTSTP, &dfl, &mine);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigset_t old;
    sigprocmask(SIG_UNBLOCK, &set, &old);
    send();  // the program stands still here until it is continued
    sigprocmask(SIG_SETMASK, &old, nullptr);
    sigaction(SIGTSTP, &mine, nullptr);
}

}  // namespace

void StopLikeSigtstp() {
    StopBySigtstp([] { raise(SIGTSTP); });
}

void StopJobLikeSigtstp() {
    StopBySigtstp([] { kill(0, SIGTSTP); });
}

void RaiseWithDefaultAction(int signal) {
    if (signal <= 0 || signal >= kMaxSignal) return;
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(signal, &dfl, nullptr);
    g_signals.installs[signal] = 0;
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
}

int PendingTerminationSignal() { return g_signals.termination; }

namespace {

// Puts the end handlers in place for marked files, or takes them away once no file is marked
// and none are held; called with the removal mutex taken.
void UpdateHandlersForFiles() {
    bool any = g_signals.removal_holds > 0;
    for (const std::atomic<int>& armed : g_signals.removal_armed) any = any || armed == kSlotArmed;
    if (any == g_signals.end_for_files) return;
    if (any) {
        UpdateEndHandlers(true);
        g_signals.end_for_files = true;
    } else {
        g_signals.end_for_files = false;
        UpdateEndHandlers(false);
    }
}

// The slot a thread tried last: threads marking side by side start apart.
thread_local int t_last_slot = -1;

}  // namespace

// Marking and unmarking take no lock while the handlers are held and in place, which is how a
// batch writes its many files on every processor. A slot is armed before the hold is read, and
// the hold is let go before the slots are read: whichever comes second sees the other.
int MarkForRemovalOnSignal(std::string_view path) {
    if (path.size() >= kRemovalPathBytes) return -1;
    if (t_last_slot < 0)
        t_last_slot = static_cast<int>(std::hash<std::thread::id>{}(std::this_thread::get_id()) %
                                       kRemovalSlots);
    // A slot is counted before it is looked for: one is then free for this thread, though
    // others may take and free slots while it looks.
    if (g_signals.removal_slots_used++ >= kRemovalSlots) {
        --g_signals.removal_slots_used;
        return -1;
    }
    for (int slot = t_last_slot;; slot = (slot + 1) % kRemovalSlots) {
        int expected = kSlotFree;
        if (!g_signals.removal_armed[slot].compare_exchange_strong(expected, kSlotTaken)) continue;
        std::memcpy(g_signals.removal_paths[slot], path.data(), path.size());
        g_signals.removal_paths[slot][path.size()] = '\0';
        g_signals.removal_armed[slot] = kSlotArmed;
        t_last_slot = slot;
        if (g_signals.removal_holds == 0 || !g_signals.end_for_files) {
            const RemovalLock lock;
            UpdateHandlersForFiles();
        }
        return slot;
    }
}

void UnmarkForRemoval(int slot) {
    if (slot < 0 || slot >= kRemovalSlots) return;
    g_signals.removal_armed[slot] = kSlotFree;
    --g_signals.removal_slots_used;
    if (g_signals.removal_holds > 0) return;
    const RemovalLock lock;
    UpdateHandlersForFiles();
}

void HoldRemovalHandlers() {
    const RemovalLock lock;
    ++g_signals.removal_holds;
}

void ReleaseRemovalHandlers() {
    const RemovalLock lock;
    if (g_signals.removal_holds > 0) --g_signals.removal_holds;
    if (g_signals.removal_holds > 0) return;
    UpdateHandlersForFiles();
}

namespace {

thread_local sigset_t t_mask_before_creation;

}  // namespace

bool EnterFileCreation() {
    if (t_removal_blocks == 0) {
        const sigset_t block = RemovalSignals();
        pthread_sigmask(SIG_BLOCK, &block, &t_mask_before_creation);
    }
    // Counted before `ending` is read, as the handler sets `ending` before it reads the
    // count: one of the two always sees the other.
    ++g_signals.creating;
    if (g_signals.ending == 0) return true;
    --g_signals.creating;
    if (t_removal_blocks == 0) pthread_sigmask(SIG_SETMASK, &t_mask_before_creation, nullptr);
    return false;
}

void LeaveFileCreation() {
    --g_signals.creating;
    if (t_removal_blocks == 0) pthread_sigmask(SIG_SETMASK, &t_mask_before_creation, nullptr);
}

RemovalSignalsBlocked::RemovalSignalsBlocked() {
    if (t_removal_blocks++ > 0) return;
    const sigset_t block = RemovalSignals();
    pthread_sigmask(SIG_BLOCK, &block, &t_mask_before_blocks);
}

RemovalSignalsBlocked::~RemovalSignalsBlocked() {
    if (--t_removal_blocks > 0) return;
    pthread_sigmask(SIG_SETMASK, &t_mask_before_blocks, nullptr);
}

void RemoveMarkedFilesOnTermination() {
    for (const int signal : kTerminationSignals) {
        struct sigaction action = {};
        action.sa_handler = OnCrash;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        struct sigaction previous = {};
        sigaction(signal, &action, &previous);
        if (previous.sa_handler == SIG_IGN) sigaction(signal, &previous, nullptr);
    }
}

int MarkChildForEnding(int pid) {
    for (int slot = 0; slot < kChildSlots; ++slot) {
        int free = 0;
        if (g_signals.child_pids[slot].compare_exchange_strong(free, pid)) return slot;
    }
    return -1;
}

void UnmarkChild(int slot) {
    if (slot >= 0 && slot < kChildSlots) g_signals.child_pids[slot].store(0);
}

void IgnoreFileSizeSignal() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace platform
