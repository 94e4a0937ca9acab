/*
 * Brings up a private print scheduler, hands it queues and reads back what they printed. The
 * constructor lays out the folder tree, the filter, the printer description and both configuration
 * files before it spawns cupsd, then polls until lpstat sees it running. Queue calls go through
 * Admin, which turns a failed command into an error text. The filter and the queue's file device
 * leave three files per queue in out/, and the reading methods find them by queue name. The lpstat
 * and lpadmin commands reach this scheduler through CUPS_SERVER, which is set for the whole
 * process, so two of these objects cannot be used side by side.
 */
#include "cups_scheduler.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

extern char** environ;

namespace tavello::testing {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The step between polls; each loop that uses it keeps its own deadline.
void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

// The filter: the document through to the device untouched, the title and options noted.
std::string FilterScript(const std::string& out) {
    // CUPS calls a filter with job, user, title, copies, options and perhaps a file name, so $3 is
    // the title and $5 the options. Without a sixth argument the document comes on standard input.
    // PRINTER holds the queue's name, which keeps the notes of different queues apart.
    return "#!/bin/sh\n"
           "printf '%s\\n' \"$3\" > '" +
           out +
           "/'\"$PRINTER\".title\n"
           "printf '%s\\n' \"$5\" > '" +
           out +
           "/'\"$PRINTER\".options\n"
           "if [ -n \"$6\" ]; then exec cat \"$6\"; else exec cat; fi\n";
}

// A PostScript printer description that sends PDF through the filter above.
std::string Description(const std::string& filter) {
    // The cupsFilter line accepts application/pdf at cost 0 and names the capture script, so a PDF
    // needs no conversion on its way. Page sizes are in points: A4 is 595 by 842.
    return "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
           "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n"
           "*PCFileName: \"CAPTURE.PPD\"\n*Manufacturer: \"Test\"\n*Product: \"(Capture)\"\n"
           "*ModelName: \"Capture\"\n*ShortNickName: \"Capture\"\n*NickName: \"Capture\"\n"
           "*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: False\n"
           "*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n"
           "*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
           "*cupsFilter: \"application/pdf 0 " +
           filter +
           "\"\n"
           "*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n*PageSize A4: \"\"\n"
           "*PageSize Letter: \"\"\n*CloseUI: *PageSize\n*DefaultPageRegion: A4\n"
           "*PageRegion A4: \"\"\n*PageRegion Letter: \"\"\n*DefaultImageableArea: A4\n"
           "*ImageableArea A4: \"0 0 595 842\"\n*ImageableArea Letter: \"0 0 612 792\"\n"
           "*DefaultPaperDimension: A4\n*PaperDimension A4: \"595 842\"\n"
           "*PaperDimension Letter: \"612 792\"\n";
}

}  // namespace

// Each early return leaves error_ set, and an empty error_ means the scheduler answered. pid_
// stays above zero only while there is a process for the destructor to stop.
CupsScheduler::CupsScheduler() {
    const std::string root = scratch_.path();
    const std::string cupsd = "/usr/sbin/cupsd";
    if (::access(cupsd.c_str(), X_OK) != 0) {
        error_ = "cupsd is not installed (tools/deps installs cups)";
        return;
    }
    // Run as root, cupsd reads only a tree that others cannot write; its filters run as the
    // lp user and write into out/.
    ::chmod(root.c_str(), 0755);
    // Made before the spawn because the configuration below points into these folders.
    for (const char* sub : {"spool", "tmp", "cache", "state", "log", "out"})
        fs::create_directories(root + "/" + sub);
    ::chmod((root + "/out").c_str(), 0777);
    ::chmod((root + "/tmp").c_str(), 0777);
    scratch_.Put("capture", FilterScript(root + "/out"));
    ::chmod((root + "/capture").c_str(), 0755);
    scratch_.Put("capture.ppd", Description(root + "/capture"));
    scratch_.Put("cupsd.conf", "Listen " + root +
                                   "/cups.sock\nLogLevel warn\n"
                                   "WebInterface No\nBrowsing No\nDefaultAuthType None\n"
                                   "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                   "<Policy default>\n  <Limit All>\n    Order allow,deny\n"
                                   "    Allow all\n  </Limit>\n</Policy>\n");
    scratch_.Put("cups-files.conf",
                 "ServerRoot " + root + "\nRequestRoot " + root + "/spool\nTempDir " + root +
                     "/tmp\nCacheDir " + root + "/cache\nStateDir " + root + "/state\nErrorLog " +
                     root + "/log/error_log\nAccessLog " + root + "/log/access_log\nPageLog " +
                     root + "/log/page_log\nFileDevice Yes\nSandboxing Relaxed\n");
    const std::string config = root + "/cupsd.conf";
    const std::string files = root + "/cups-files.conf";
    // With -f cupsd stays in the foreground, so pid_ is the scheduler itself and the later waitpid
    // and kill reach it.
    const char* argv[] = {cupsd.c_str(), "-f", "-c", config.c_str(), "-s", files.c_str(), nullptr};
    // posix_spawn returns an error number and may leave pid_ unspecified on failure, hence the
    // reset to -1.
    if (::posix_spawn(&pid_, cupsd.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) !=
        0) {
        pid_ = -1;
        error_ = "cupsd could not be started";
        return;
    }
    // lp and lpadmin, ours and those tvl runs, talk to this scheduler and no other.
    const std::string socket = root + "/cups.sock";
    ::setenv("CUPS_SERVER", socket.c_str(), 1);
    ::unsetenv("LPDEST");
    ::unsetenv("PRINTER");
    const Clock::time_point until = Clock::now() + std::chrono::seconds(20);
    // A spawned cupsd is not yet listening, so lpstat is asked until it answers. The waitpid in
    // between notices one that has already ended, without waiting out the 20 seconds. Having
    // reaped it, pid_ goes back to -1, or the destructor could signal an unrelated process given
    // the same number.
    while (Clock::now() < until) {
        if (RunShell("lpstat -r").out.find("scheduler is running") != std::string::npos) return;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = "cupsd ended at once: " + scratch_.Read("log/error_log");
            return;
        }
        Pause();
    }
    // pid_ is kept here: the process is still running and the destructor has to end it.
    error_ = "cupsd did not answer within 20 seconds";
}

CupsScheduler::~CupsScheduler() {
    ::unsetenv("CUPS_SERVER");
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // cupsd gets ten seconds to end by itself after SIGTERM. After SIGKILL the wait may block,
    // since that signal cannot be ignored, and it leaves no zombie behind.
    const Clock::time_point until = Clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) != pid_) {
        if (Clock::now() > until) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        Pause();
    }
}

// Every argument is quoted, so names with blanks or quotes reach the command whole. Success gives
// an empty string; failure gives the command with both of its outputs.
std::string CupsScheduler::Admin(const std::vector<std::string>& args) {
    std::string command;
    for (const std::string& arg : args) command += Quote(arg) + " ";
    const ShellResult result = RunShell(command);
    return result.status == 0 ? std::string() : command + ": " + result.err + result.out;
}

std::string CupsScheduler::AddQueue(const std::string& name, bool accepting) {
    // WaitForDocument reads this same path, so the file must carry the queue's name.
    const std::string device = "file://" + folder() + "/out/" + name + ".pdf";
    if (std::string error =
            Admin({"lpadmin", "-p", name, "-v", device, "-E", "-P", folder() + "/capture.ppd"});
        !error.empty())
        return error;
    // The -E after -p above has already made the queue accept jobs, so refusing them takes a
    // second command.
    return accepting ? std::string() : Admin({"cupsreject", name});
}

std::string CupsScheduler::SetDefault(const std::string& name) {
    return Admin({"lpadmin", "-d", name});
}

std::string CupsScheduler::WaitForDocument(const std::string& queue, double seconds) const {
    const Clock::time_point until =
        Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    while (Clock::now() < until) {
        // Done when the queue holds no job that is not completed.
        const ShellResult waiting = RunShell("lpstat -o " + Quote(queue));
        // An empty job list alone proves nothing, as it is also empty before a job arrives; the
        // device file must exist as well.
        if (waiting.status == 0 && waiting.out.empty() && scratch_.Has("out/" + queue + ".pdf"))
            return scratch_.Read("out/" + queue + ".pdf");
        Pause();
    }
    return {};
}

std::string CupsScheduler::Options(const std::string& queue) const {
    return scratch_.Read("out/" + queue + ".options");
}

std::string CupsScheduler::Title(const std::string& queue) const {
    std::string title = scratch_.Read("out/" + queue + ".title");
    // The filter's printf ends the title with one newline, and only that one is taken off. Options
    // keeps its own.
    if (!title.empty() && title.back() == '\n') title.pop_back();
    return title;
}

}  // namespace tavello::testing
