// A real browser for the tests of the index page: headless Chromium loads a page from file://
// and gives the DOM it ends with, its log (where a script error shows) or a screenshot.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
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

class ScratchFolder;

// A page held open in the browser and driven through the DevTools protocol over a pipe
// (--remote-debugging-pipe): keys are pressed as the keyboard sends them, through the browser's
// input, not events a script makes, and the page is asked what it shows.
class BrowserSession {
  public:
    // Starts the browser and loads `url`, waiting for the page's load event.
    explicit BrowserSession(const std::string& url);
    ~BrowserSession();
    BrowserSession(const BrowserSession&) = delete;
    BrowserSession& operator=(const BrowserSession&) = delete;

    // Why the browser or the page could not be driven; "" while all is well.
    const std::string& error() const { return error_; }

    // Presses and lets go one key: `key` as the DOM names it ("/", "a", "Backspace"), `code`
    // its place ("Slash"), `key_code` its Windows key code, `text` what it types ("" for none).
    void PressKey(const std::string& key, const std::string& code, int key_code,
                  const std::string& text);
    // Types each character of `text` (ASCII letters, digits, '.', '*' and '?') as a key press.
    void Type(const std::string& text);
    // The value of a script expression, as JSON; null after an error.
    nlohmann::json Evaluate(const std::string& expression);

  private:
    nlohmann::json Send(const std::string& method, const nlohmann::json& params,
                        bool to_page = true);
    // Reads messages until the answer to command `id` or, with `event`, until that event has
    // come (it may have come already).
    nlohmann::json Await(int id, const std::string& event = {});

    std::unique_ptr<ScratchFolder> profile_;
    int pid_ = -1;
    int to_browser_ = -1;
    int from_browser_ = -1;
    int next_id_ = 1;
    std::string session_;
    std::string buffer_;               // what the browser sent after the last whole message
    std::vector<std::string> events_;  // the events it sent, in order
    std::string error_;
};

}  // namespace tavello::testing
