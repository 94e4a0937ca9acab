/*
 * Runs Chromium in two ways. A single run builds a command line, waits for the browser to end and
 * hands back its output, which the text helpers then search for images and script errors. A
 * session keeps a forked browser alive and trades JSON messages with it over two pipes, each
 * message ended by a zero byte. Its commands go through Send, which blocks in Await until the
 * matching answer comes; the first failure stays in error_ and turns later commands into null
 * results.
 */
#include "support/headless_browser.hpp"

#include <cairo.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <set>
#include <sstream>

#include "support/disk_images.hpp"

namespace tavello::testing {

namespace {

bool Executable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

// The options every run takes: no sandbox (the tests may run as root), no GPU, a profile of its
// own that goes with the run, and the page's console in the log.
BrowserRun RunBrowser(std::vector<std::string> options, const std::string& url) {
    BrowserRun run;
    const std::string browser = HeadlessBrowser();
    if (browser.empty()) {
        run.error = "no headless browser is installed";
        return run;
    }
    const ScratchFolder profile;
    std::vector<std::string> argv = {browser};
    // The shell build is headless by itself; the full browser has to be told.
    if (!browser.ends_with("chromium-headless-shell")) argv.emplace_back("--headless");
    for (const char* option :
         {"--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-extensions",
          "--disable-dev-shm-usage", "--enable-logging=stderr", "--v=0", "--mute-audio"})
        argv.emplace_back(option);
    argv.push_back("--user-data-dir=" + profile.path());
    for (std::string& option : options) argv.push_back(std::move(option));
    argv.push_back(url);
    const CapturedRun ran = RunCaptured(argv, profile.path(), {}, 120);
    // The output is kept for failed runs too, so a test can still look at the DOM and the log.
    run.dom = ran.out;
    run.log = ran.err;
    if (!ran.error.empty()) {
        run.error = ran.error;
    } else if (ran.timed_out) {
        // Lateness is tested before the exit status, so a run that both timed out and ended badly
        // is reported as timed out.
        run.error = "the browser did not end within 120 s";
    } else if (ran.exit.signaled || ran.exit.code != 0) {
        run.error = "the browser failed: " + ran.err.substr(0, 2000);
    }
    return run;
}

// Decodes in a single pass and never rereads its own output: "&amp;lt;" gives "&lt;", not "<".
std::string Unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        const std::size_t end = text.find(';', i);
        // An ampersand with no semicolon after it starts no entity, so the rest is copied as it
        // is.
        if (end == std::string_view::npos) {
            out += text.substr(i);
            break;
        }
        // The name lies between '&' and ';'. One that is not in the list below is copied through
        // whole, with both marks.
        const std::string_view name = text.substr(i + 1, end - i - 1);
        if (name == "quot")
            out += '"';
        else if (name == "amp")
            out += '&';
        else if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "#39")
            out += '\'';
        else if (name == "nbsp")
            out += "\xc2\xa0";
        else
            out += std::string(text.substr(i, end - i + 1));
        // Stops on the semicolon; the loop's own step then moves past it.
        i = end;
    }
    return out;
}

struct ImageElement {
    std::string image;
    // Tells of the tag's own attribute only, not of a hidden parent or a style.
    bool hidden = false;
};

// Every start tag with a data-image attribute: its value and whether the tag has `hidden`.
std::vector<ImageElement> ImageElements(const std::string& dom) {
    std::vector<ImageElement> found;
    std::size_t at = 0;
    while ((at = dom.find('<', at)) != std::string::npos) {
        std::size_t end = at + 1;
        // The quote that is open, or 0. A '>' inside a quoted value, as in title="a > b", must not
        // end the tag.
        char quote = 0;
        while (end < dom.size() && (quote != 0 || dom[end] != '>')) {
            if (quote != 0 && dom[end] == quote)
                quote = 0;
            else if (quote == 0 && (dom[end] == '"' || dom[end] == '\''))
                quote = dom[end];
            ++end;
        }
        const std::string tag = dom.substr(at, end - at);
        at = end;
        const std::size_t image = tag.find(" data-image=\"");
        if (image == std::string::npos) continue;
        // 13 is the length of the searched text, from its leading space to the opening quote, so
        // this is the first byte of the value.
        const std::size_t value = image + 13;
        ImageElement element;
        element.image = Unescaped(tag.substr(value, tag.find('"', value) - value));
        // The value is cut out before the search, or an image called "my hidden disk" would make
        // its element count as hidden.
        const std::string rest = tag.substr(0, image) + tag.substr(tag.find('"', value) + 1);
        element.hidden = rest.find(" hidden") != std::string::npos;
        found.push_back(std::move(element));
    }
    return found;
}

}  // namespace

std::string HeadlessBrowser() {
    for (const char* path : {"/usr/bin/chromium-headless-shell", "/usr/bin/chromium"})
        if (Executable(path)) return path;
    return {};
}

BrowserRun DumpDom(const std::string& file, const std::string& fragment) {
    // The virtual time budget lets the page's timers and frames run before the DOM is dumped.
    return RunBrowser({"--dump-dom", "--virtual-time-budget=5000"}, "file://" + file + fragment);
}

std::string WithoutScript(std::string page) {
    // A policy in a meta element governs only what follows it, so it goes directly after the tag,
    // 6 bytes on, ahead of any script in the head. A page without a plain "<head>" comes back
    // unchanged.
    const std::size_t head = page.find("<head>");
    if (head != std::string::npos)
        page.insert(head + 6,
                    "<meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'none'\">");
    return page;
}

BrowserRun Screenshot(const std::string& file, const std::string& png, int width, int height) {
    return RunBrowser({"--screenshot=" + png,
                       "--window-size=" + std::to_string(width) + "," + std::to_string(height),
                       "--hide-scrollbars", "--virtual-time-budget=5000"},
                      "file://" + file);
}

// Depends on the logging switch in RunBrowser, which sends the page's console to standard error.
// Both words must be on one line, so ordinary console messages are passed over.
std::vector<std::string> ScriptErrors(const std::string& log) {
    std::vector<std::string> errors;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        // An exception the page's script did not catch, its syntax errors among them.
        if (line.find("CONSOLE") != std::string::npos && line.find("Uncaught") != std::string::npos)
            errors.push_back(line);
    }
    return errors;
}

std::vector<std::string> ShownImages(const std::string& dom) {
    std::vector<std::string> shown;
    for (const ImageElement& element : ImageElements(dom))
        if (!element.hidden) shown.push_back(element.image);
    return shown;
}

std::vector<std::string> AllImages(const std::string& dom) {
    std::vector<std::string> all;
    for (const ImageElement& element : ImageElements(dom)) all.push_back(element.image);
    return all;
}

int PngColours(const std::string& png) {
    cairo_surface_t* surface = cairo_image_surface_create_from_png(png.c_str());
    // On failure cairo returns a surface in an error state, not a null pointer, so it is still
    // destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return 0;
    }
    // Cairo asks for a flush before the pixels are read directly.
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::set<std::uint32_t> colours;
    for (int y = 0; y < height; ++y) {
        // Rows lie `stride` bytes apart, which may be more than the width needs. Each pixel is
        // compared as one 32-bit value.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < width; ++x) colours.insert(row[x]);
    }
    cairo_surface_destroy(surface);
    return static_cast<int>(colours.size());
}

namespace {

// Puts the child's end of a pipe at `fd`; the ends are first moved above 10, so that placing
// one never closes the other.
void PlaceFd(int from, int fd) {
    // With both numbers equal, the close would shut the very descriptor that is wanted.
    if (from != fd) {
        ::dup2(from, fd);
        ::close(from);
    }
}

}  // namespace

// Starts the process, opens a blank tab, attaches to it and only then loads the page, since each
// step needs what the one before returned. A failing step leaves its reason in error_ and ends the
// setup, so check error() before using the page.
BrowserSession::BrowserSession(const std::string& url)
    : profile_(std::make_unique<ScratchFolder>()) {
    const std::string browser = HeadlessBrowser();
    if (browser.empty()) {
        error_ = "no headless browser is installed";
        return;
    }
    int to[2], from[2];
    // Close-on-exec keeps the parent's ends out of the browser; holding the write end of its own
    // command pipe, it would never see that pipe close. The copies made with dup2 lack the flag
    // and survive the exec.
    if (::pipe2(to, O_CLOEXEC) != 0 || ::pipe2(from, O_CLOEXEC) != 0) {
        error_ = "no pipe for the browser";
        return;
    }
    std::vector<std::string> args = {browser};
    if (!browser.ends_with("chromium-headless-shell")) args.emplace_back("--headless");
    for (const char* option :
         {"--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-extensions",
          "--disable-dev-shm-usage", "--mute-audio", "--remote-debugging-pipe"})
        args.emplace_back(option);
    args.push_back("--user-data-dir=" + profile_->path());
    args.emplace_back("about:blank");
    std::vector<char*> argv;
    // These pointers reach into the strings of `args`, which must not change or go away before the
    // exec.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // Await quotes this log when the browser ends unexpectedly.
    const std::string log = profile_->File("browser.log");
    // Arguments and log name are ready before the fork, so the child has only system calls left to
    // make.
    pid_ = ::fork();
    if (pid_ == 0) {
        // The protocol's pipe is the browser's fds 3 (commands in) and 4 (answers out).
        const int commands = ::fcntl(to[0], F_DUPFD, 10);
        const int answers = ::fcntl(from[1], F_DUPFD, 10);
        PlaceFd(commands, 3);
        PlaceFd(answers, 4);
        // If the log cannot be opened, the browser still starts, with the output it inherited.
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(to[0]);
    ::close(from[1]);
    // The browser's ends are closed in the parent by now; otherwise a read would never report end
    // of file after the browser exits.
    to_browser_ = to[1];
    from_browser_ = from[0];
    // Tested only after both descriptors are stored, so that the destructor closes them after a
    // failed fork too.
    if (pid_ < 0) {
        error_ = "the browser could not be started";
        return;
    }
    // This command and the next go to the browser itself, because there is no page session to name
    // yet.
    const nlohmann::json target = Send("Target.createTarget", {{"url", "about:blank"}}, false);
    if (!error_.empty()) return;
    // With `flatten`, the page's messages travel over the same pipe and are addressed by a session
    // id.
    const nlohmann::json attached =
        Send("Target.attachToTarget",
             {{"targetId", target.value("targetId", "")}, {"flatten", true}}, false);
    if (!error_.empty()) return;
    session_ = attached.value("sessionId", "");
    // Page events are reported only once enabled, so this has to precede the navigation whose load
    // event is awaited.
    Send("Page.enable", nlohmann::json::object());
    // A page in the background takes no keys: it is given the focus a window in front has.
    Send("Emulation.setFocusEmulationEnabled", {{"enabled", true}});
    if (!error_.empty()) return;
    Send("Page.navigate", {{"url", url}});
    // The load event may have come before the navigation was answered; Await finds it among the
    // recorded events.
    if (error_.empty()) Await(0, "Page.loadEventFired");
}

BrowserSession::~BrowserSession() {
    if (to_browser_ >= 0) ::close(to_browser_);
    if (from_browser_ >= 0) ::close(from_browser_);
    // The test also protects the kill: a pid of -1 would signal every process it may reach. The
    // wait reaps the browser before the members are destroyed, so its profile folder is not
    // removed while it still runs.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

nlohmann::json BrowserSession::Send(const std::string& method, const nlohmann::json& params,
                                    bool to_page) {
    // After one failure nothing more is sent, and error_ keeps the first cause.
    if (!error_.empty()) return nullptr;
    const int id = next_id_++;
    nlohmann::json message = {{"id", id}, {"method", method}, {"params", params}};
    if (to_page) message["sessionId"] = session_;
    std::string bytes = message.dump();
    // The zero byte ends the message. JSON escapes control characters, so none can occur inside
    // it.
    bytes += '\0';
    // A pipe may take only part of a long message, so the rest is sent from where the last write
    // stopped.
    for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = ::write(to_browser_, bytes.data() + sent, bytes.size() - sent);
        if (n <= 0) {
            error_ = "the browser took no more commands";
            return nullptr;
        }
        sent += static_cast<std::size_t>(n);
    }
    return Await(id);
}

nlohmann::json BrowserSession::Await(int id, const std::string& event) {
    // One deadline covers the whole wait, so a stream of unrelated events cannot prolong it: after
    // 45 s of them, 15 s are left.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        // Recorded events are not removed, so one that came at any earlier time satisfies the wait
        // at once.
        if (!event.empty() && std::find(events_.begin(), events_.end(), event) != events_.end())
            return nlohmann::json::object();
        // Whole messages already in the buffer are used up before the poll, which knows only of
        // bytes still in the pipe.
        for (std::size_t end; (end = buffer_.find('\0')) != std::string::npos;) {
            // Parsing is told not to throw; a malformed message comes back as discarded and is
            // skipped.
            const nlohmann::json message =
                nlohmann::json::parse(buffer_.substr(0, end), nullptr, false);
            // Removed before any return, so the next call starts with the message after this one.
            buffer_.erase(0, end + 1);
            if (message.is_discarded()) continue;
            // An event may come before the answer to the command that caused it.
            if (message.contains("method")) {
                events_.push_back(message.value("method", ""));
                if (!event.empty() && events_.back() == event) return nlohmann::json::object();
            } else if (event.empty() && message.value("id", -1) == id) {
                if (message.contains("error")) {
                    // A refused command counts as a failure of the session, so later commands are
                    // not sent either.
                    error_ = "the browser refused a command: " + message["error"].dump();
                    return nullptr;
                }
                return message.value("result", nlohmann::json::object());
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd wait = {from_browser_, POLLIN, 0};
        // A failed poll is reported like one that ran out of time.
        if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0) {
            error_ = "the browser did not answer within 60 s";
            return nullptr;
        }
        char chunk[65536];
        const ssize_t n = ::read(from_browser_, chunk, sizeof chunk);
        // Zero bytes mean that the browser closed its end; the start of its log goes into the
        // error.
        if (n <= 0) {
            error_ =
                "the browser ended: " + ReadBytes(profile_->File("browser.log")).substr(0, 2000);
            return nullptr;
        }
        // A chunk may hold part of a message or several; the search for zero bytes sorts that out.
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

void BrowserSession::PressKey(const std::string& key, const std::string& code, int key_code,
                              const std::string& text) {
    // A key that types nothing is sent as a raw press, which yields no character. Failures show
    // only in error().
    nlohmann::json down = {{"type", text.empty() ? "rawKeyDown" : "keyDown"},
                           {"key", key},
                           {"code", code},
                           {"windowsVirtualKeyCode", key_code}};
    if (!text.empty()) {
        down["text"] = text;
        down["unmodifiedText"] = text;
    }
    Send("Input.dispatchKeyEvent", down);
    Send("Input.dispatchKeyEvent",
         {{"type", "keyUp"}, {"key", key}, {"code", code}, {"windowsVirtualKeyCode", key_code}});
}

void BrowserSession::Type(const std::string& text) {
    // For letters and digits the Windows key code equals the upper-case ASCII code: 'g' gives
    // "KeyG" and 6 + 65 = 71. No Shift is sent; the text alone carries the case. A character that
    // no branch names is pressed as the slash key.
    for (const char c : text) {
        const std::string typed(1, c);
        if (c >= 'a' && c <= 'z')
            PressKey(typed, std::string("Key") + static_cast<char>(c - 'a' + 'A'), c - 'a' + 'A',
                     typed);
        else if (c >= 'A' && c <= 'Z')
            PressKey(typed, std::string("Key") + c, c, typed);
        else if (c >= '0' && c <= '9')
            PressKey(typed, std::string("Digit") + c, c, typed);
        else if (c == '.')
            PressKey(typed, "Period", 190, typed);
        else
            PressKey(typed, c == '*' ? "Digit8" : "Slash", c == '*' ? '8' : 191, typed);
    }
}

nlohmann::json BrowserSession::Evaluate(const std::string& expression) {
    // Returning by value brings the result as JSON instead of a handle to an object in the page.
    const nlohmann::json result =
        Send("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}});
    // An exception in the expression gives null but leaves error_ empty, so the session stays
    // usable.
    if (result.is_null() || result.contains("exceptionDetails")) return nullptr;
    // A result without a value, such as undefined, becomes null as well.
    return result["result"].value("value", nlohmann::json());
}

}  // namespace tavello::testing
