#include "platform/child_process.hpp"

#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/signals.hpp"

extern char** environ;

namespace platform {

namespace {

constexpr std::array<int, 4> kForwarded = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
// How long a child that was sent a stop of its own is given to stop by itself.
constexpr double kOwnStopSeconds = 0.25;

volatile sig_atomic_t g_child = 0;     // the foreground child, 0 while there is none
volatile sig_atomic_t g_received = 0;  // the last termination signal received
volatile sig_atomic_t g_unsent = 0;    // received before the child was there to take it

double Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

volatile sig_atomic_t g_stop_asked = 0;  // a SIGTSTP reached this process

// A request to stop is dealt with by the wait below, which it interrupts.
void NoteStop(int) { g_stop_asked = 1; }

// Polls for the child to stop for at most `seconds`; true, with its status, once it has.
bool WaitForStop(pid_t pid, int& status, double seconds) {
    const double until = Now() + seconds;
    do {
        const pid_t got = ::waitpid(pid, &status, WUNTRACED | WNOHANG);
        if (got == pid) return true;
        if (got < 0 && errno != EINTR) return false;
        const timespec pause = {0, 5'000'000};
        ::nanosleep(&pause, nullptr);
    } while (Now() < until);
    return false;
}

void ForwardSignal(int signal, siginfo_t* info, void*) {
    g_received = signal;
    // The terminal sends its signals to the whole foreground group, the child included.
    if (info != nullptr && info->si_code == SI_KERNEL) return;
    const pid_t child = static_cast<pid_t>(g_child);
    if (child > 0) {
        ::kill(child, signal);
    } else {
        g_unsent = signal;
    }
}

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

std::string Folder(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

int StartChild(const std::vector<std::string>& argv, const std::string& folder,
               const std::array<int, 3>& streams, int& pid) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd < 3; ++fd) {
        const int stream = streams[static_cast<std::size_t>(fd)];
        if (stream >= 0) posix_spawn_file_actions_adddup2(&actions, stream, fd);
    }
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t child = 0;
    const int error =
        posix_spawn(&child, argv[0].c_str(), &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    pid = child;
    return error;
}

std::string StartFailure(const std::string& program, int error) {
    return "cannot run " + program + ": " + std::strerror(error);
}

bool ChildExit::Crashed() const { return signaled && signal != SIGXCPU && signal != SIGKILL; }

std::string SignalName(int signal) {
    // sigdescr_np, unlike strsignal, keeps no buffer that threads side by side would share.
    const char* description = ::sigdescr_np(signal);
    return description != nullptr ? std::string(description) : "signal " + std::to_string(signal);
}

ChildExit ExitOf(int wait_status) {
    ChildExit exit;
    if (WIFSIGNALED(wait_status)) {
        exit.signaled = true;
        exit.signal = WTERMSIG(wait_status);
    } else if (WIFEXITED(wait_status)) {
        exit.code = WEXITSTATUS(wait_status);
    }
    return exit;
}

std::string OwnExecutablePath() {
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return {};
    path.resize(static_cast<std::size_t>(n));
    return path;
}

std::string FindProgram(std::string_view name, const std::vector<std::string>& also) {
    const std::string own = OwnExecutablePath();
    if (!own.empty()) {
        const std::string folder = Folder(own);
        std::string beside = folder + "/";
        beside += name;
        if (IsExecutableFile(beside)) return beside;
        for (const std::string& relative : also) {
            std::string candidate = folder + "/";
            candidate += relative;
            candidate += '/';
            candidate += name;
            if (IsExecutableFile(candidate)) return candidate;
        }
    }
    const char* path = std::getenv("PATH");
    std::string_view folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const auto colon = folders.find(':');
        std::string folder(folders.substr(0, colon));
        if (folder.empty()) folder = ".";
        std::string candidate = folder + "/";
        candidate += name;
        if (IsExecutableFile(candidate)) return candidate;
        if (colon == std::string_view::npos) break;
        folders.remove_prefix(colon + 1);
    }
    return {};
}

int AvailableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

ForegroundRun RunInForeground(const std::vector<std::string>& argv, const std::string& folder) {
    ForegroundRun run;
    g_child = 0;
    g_received = 0;
    g_unsent = 0;
    // The handlers are in place before the child exists, so no signal falls between the two.
    std::array<struct sigaction, kForwarded.size()> previous{};
    struct sigaction forward {};
    forward.sa_sigaction = ForwardSignal;
    forward.sa_flags = SA_SIGINFO;
    sigemptyset(&forward.sa_mask);
    for (std::size_t i = 0; i < kForwarded.size(); ++i) {
        ::sigaction(kForwarded[i], nullptr, &previous[i]);
        // A signal ignored on purpose (nohup) stays ignored, for this process and the child.
        if (previous[i].sa_handler != SIG_IGN) ::sigaction(kForwarded[i], &forward, nullptr);
    }
    // Not restarted: the wait for the child returns to look at the request.
    struct sigaction stop {};
    stop.sa_handler = NoteStop;
    sigemptyset(&stop.sa_mask);
    g_stop_asked = 0;
    struct sigaction previous_stop {};
    ::sigaction(SIGTSTP, &stop, &previous_stop);

    pid_t pid = 0;
    const int spawned = StartChild(argv, folder, {-1, -1, -1}, pid);
    if (spawned != 0) {
        run.error = StartFailure(argv[0], spawned);
    } else {
        g_child = pid;
        if (const int early = g_unsent; early != 0) ::kill(pid, early);
        int status = 0;
        for (;;) {
            if (::waitpid(pid, &status, WUNTRACED) < 0) {
                if (errno != EINTR) {
                    run.error = std::string("waiting for ") + argv[0] + ": " + std::strerror(errno);
                    break;
                }
                if (g_stop_asked == 0) continue;
                g_stop_asked = 0;
                // A stop sent to the whole job has reached the child too, and it stops once
                // it has put the terminal right; one sent to this process alone is passed on.
                // Never both, or the child would stop again as soon as it goes on.
                if (!WaitForStop(pid, status, kOwnStopSeconds)) {
                    ::kill(pid, SIGTSTP);
                    continue;
                }
            }
            if (!WIFSTOPPED(status)) break;
            // The two stop as one job: this process only once the child has put the terminal
            // back and stopped, so that the shell never takes the terminal from a child still
            // at work. The shell continues the whole group; a child that stopped only after
            // that is continued here.
            StopLikeSigtstp();
            ::kill(pid, SIGCONT);
        }
        g_child = 0;
        run.exit = ExitOf(status);
    }
    ::sigaction(SIGTSTP, &previous_stop, nullptr);
    for (std::size_t i = 0; i < kForwarded.size(); ++i)
        ::sigaction(kForwarded[i], &previous[i], nullptr);
    run.signal = g_received;
    return run;
}

}  // namespace platform
