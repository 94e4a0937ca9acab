// A real browser for the tests of the index page: headless Chromium loads a page from file://
// and gives the DOM it ends with, its log (where a script error shows) or a screenshot.
#pragma once

#include <string>
#include <vector>

namespace tavello::testing {

// The headless browser installed: chromium-headless-shell, else chromium; "" when neither is.
std::string HeadlessBrowser();

struct BrowserRun {
    std::string error;  // why the browser did not run to its end ("" when it did)
    std::string dom;    // --dump-dom: the document as the page's script left it
    std::string log;    // the browser's standard error, the page's console among it
};

// Loads `file` (an absolute path) with `fragment` ("#q=GOLF") and dumps its DOM once the page
// has settled.
BrowserRun DumpDom(const std::string& file, const std::string& fragment);

// The page as a browser without script shows it: a policy at the top of its head that refuses
// every script. (The headless browser turned off script cannot dump a DOM at all.)
std::string WithoutScript(std::string page);

// Draws `file` at `width` x `height` into the PNG `png`.
BrowserRun Screenshot(const std::string& file, const std::string& png, int width, int height);

// The lines of a browser log that tell of a script error: an exception the page did not catch,
// a syntax error among them.
std::vector<std::string> ScriptErrors(const std::string& log);

// The data-image of every element of `dom` that carries one and is not hidden, in order.
std::vector<std::string> ShownImages(const std::string& dom);
// The data-image of every element of `dom` that carries one, shown or not.
std::vector<std::string> AllImages(const std::string& dom);

// The number of distinct colours of the PNG at `png`; 0 when it cannot be read.
int PngColours(const std::string& png);

}  // namespace tavello::testing
