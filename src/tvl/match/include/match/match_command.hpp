// `tvl match --dat DAT... PATH...`: which release each diskette image is, by the DATs, which
// images no DAT knows or repeat another, and which games of the DATs are not complete; with
// --fixdat, a DAT of what is missing.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "match/match_report.hpp"

namespace tvl::match {

struct MatchOptions {
    std::vector<std::string> dats;
    std::vector<std::string> paths;
    bool json = false;
    std::string fixdat;  // "" for none
    MatchFilter filter;
    int jobs = 0;  // images read at once; 0 for one per processor
};

// 0 when the match ran (missing games are no failure), 1 when an image could not be read or
// an output written, 2 for a DAT that cannot be read or a command line that cannot be used.
int RunMatch(const MatchOptions& options);

void AddMatchCommand(CLI::App& app, int& status);

}  // namespace tvl::match
