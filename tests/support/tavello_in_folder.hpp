// tavello's run in this process as the batch makes it, with its last screen as the piped
// program prints it: for the messages of tests that look at how a row's run ended.
#pragma once

#include <string>
#include <utility>

#include "batch/tavello_keys.hpp"
#include "console/screen.hpp"
#include "platform/piped.hpp"

namespace tavello::testing {

struct ShownTavelloRun {
    RunOutcome outcome;
    std::string screen;  // 25 lines of UTF-8 text, trailing blanks removed
};

inline ShownTavelloRun RunTavelloShown(const std::string& folder, std::string keys) {
    console::Screen screen;
    const tvl::batch::TavelloRun run =
        tvl::batch::RunTavelloInFolder(folder, std::move(keys), screen);
    return {run.outcome, platform::ScreenText(screen)};
}

}  // namespace tavello::testing
