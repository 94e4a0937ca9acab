#include "support/headless_browser.hpp"

#include <cairo.h>
#include <unistd.h>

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
    if (!browser.ends_with("chromium-headless-shell")) argv.emplace_back("--headless");
    for (const char* option :
         {"--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-extensions",
          "--disable-dev-shm-usage", "--enable-logging=stderr", "--v=0", "--mute-audio"})
        argv.emplace_back(option);
    argv.push_back("--user-data-dir=" + profile.path());
    for (std::string& option : options) argv.push_back(std::move(option));
    argv.push_back(url);
    const CapturedRun ran = RunCaptured(argv, profile.path(), {}, 120);
    run.dom = ran.out;
    run.log = ran.err;
    if (!ran.error.empty()) {
        run.error = ran.error;
    } else if (ran.timed_out) {
        run.error = "the browser did not end within 120 s";
    } else if (ran.exit.signaled || ran.exit.code != 0) {
        run.error = "the browser failed: " + ran.err.substr(0, 2000);
    }
    return run;
}

std::string Unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        const std::size_t end = text.find(';', i);
        if (end == std::string_view::npos) {
            out += text.substr(i);
            break;
        }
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
        i = end;
    }
    return out;
}

struct ImageElement {
    std::string image;
    bool hidden = false;
};

// Every start tag with a data-image attribute: its value and whether the tag has `hidden`.
std::vector<ImageElement> ImageElements(const std::string& dom) {
    std::vector<ImageElement> found;
    std::size_t at = 0;
    while ((at = dom.find('<', at)) != std::string::npos) {
        std::size_t end = at + 1;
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
        const std::size_t value = image + 13;
        ImageElement element;
        element.image = Unescaped(tag.substr(value, tag.find('"', value) - value));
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
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return 0;
    }
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::set<std::uint32_t> colours;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < width; ++x) colours.insert(row[x]);
    }
    cairo_surface_destroy(surface);
    return static_cast<int>(colours.size());
}

}  // namespace tavello::testing
